// What an Animator plays: states with a length and a loop flag, triggers, transitions, events
// at normalised times and keyframed tracks on child transforms. Plain data, read from the
// Animator's "graph" in a level file and checked completely at load:
//
//   "graph": {
//     "triggers": ["Shoot"],
//     "states": [
//       {"name": "Idle", "length": 1, "loop": true},
//       {"name": "Shoot", "length": 0.2,
//        "events": [{"time": 0.5, "operation": "ReleaseBullet"}],
//        "tracks": [{"path": "Barrel", "property": "position",
//                    "keys": [[0, [0, 0, 0]], [0.3, [0, 0, -0.15]], [1, [0, 0, 0]]]}]}
//     ],
//     "transitions": [
//       {"trigger": "Shoot", "to": "Shoot"},
//       {"from": "Shoot", "atEnd": true, "to": "Idle"}
//     ]
//   }
//
// The first state is where the animator starts. Times of events and keys are normalised
// (0..1 of the state's length), so changing a length retimes a state as a whole.
// A graph never changes once read: an animator and all its clones share one, and each keeps
// only the transforms its tracks move (SharedAnimationGraph).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/reflect/FieldTraits.h"
#include "engine/scene/Ref.h"

namespace engine {

class Transform;

/// Calls a described operation on a component of the animated object when its time passes.
// NOLINTNEXTLINE(bugprone-exception-escape): its implicit moves only move a string and a Json, neither throws
struct AnimationEvent {
    float time = 0.0f;  ///< normalised, 0..1
    std::string operation;
    /// Given to an operation that takes a parameter; null for one that takes none.
    Json argument;
};

enum class TrackProperty { Position, Rotation, Scale };

template <>
struct EnumNames<TrackProperty> {
    static constexpr std::array<std::string_view, 3> names{"position", "rotation", "scale"};
};

struct TrackKey {
    float time = 0.0f;  ///< normalised, 0..1
    Vec3 value{0.0f};   ///< local position, Euler degrees or local scale
};

/// Local position, rotation (Euler degrees, interpolated per angle so a key can turn past 180)
/// or scale of one transform, linear between keys and held before the first and after the last.
struct AnimationTrack {
    /// As written in the file: relative to the animated object ("." or absent: the object itself).
    /// Each animator resolves it to a transform of its own (SharedAnimationGraph::targets).
    std::string path = ".";
    TrackProperty property = TrackProperty::Position;
    std::vector<TrackKey> keys;  ///< ascending times

    Vec3 Sample(float normalizedTime) const;
};

struct AnimationState {
    std::string name;
    /// seconds; a level gives at least 0.001 (Animator::Advance bounds the passes of a step)
    float length = 1.0f;
    bool loop = false;
    std::vector<AnimationEvent> events;  ///< ascending times
    std::vector<AnimationTrack> tracks;
    /// Index of this state's first track among the graph's tracks, state by state.
    size_t firstTrack = 0;
};

struct AnimationTransition {
    int from = -1;     ///< state index; -1: from any state
    int to = 0;        ///< state index
    int trigger = -1;  ///< trigger index; -1: taken when `from` reaches the end of a pass
};

struct AnimationGraph {
    std::vector<std::string> triggers;
    std::vector<AnimationState> states;
    /// Trigger transitions are tried in this order; a state has at most one end transition.
    std::vector<AnimationTransition> transitions;

    /// Tracks of every state.
    size_t trackCount = 0;
    /// Events of every state.
    size_t eventCount = 0;

    /// -1 when there is none.
    int FindState(std::string_view name) const;
    int FindTrigger(std::string_view name) const;
};

/// An animator's graph field: the graph, shared with every clone and never changed once read,
/// and what differs between clones, the transform each track moves.
struct SharedAnimationGraph {
    /// Never null: an animator without a graph holds an empty one.
    std::shared_ptr<const AnimationGraph> graph = Empty();
    /// One per track of the graph, state by state (AnimationState::firstTrack); empty when a
    /// track's path did not resolve.
    std::vector<Ref<Transform>> targets;

    const AnimationGraph& operator*() const { return *graph; }
    const AnimationGraph* operator->() const { return graph.get(); }

private:
    static const std::shared_ptr<const AnimationGraph>& Empty();
};

template <>
struct FieldTraits<SharedAnimationGraph> {
    static void Read(SharedAnimationGraph& v, const Json& j, ReadContext& c);
    static Json Write(const SharedAnimationGraph& v);
    /// Shares the graph; maps the targets into the cloned tree.
    static void Copy(SharedAnimationGraph& dst, const SharedAnimationGraph& src, const CloneMap& map);
};

}  // namespace engine
