// Plays an AnimationGraph on its object: trigger transitions, end-of-state transitions, events
// that call described operations on the object's components, and tracks that move, turn and
// scale child transforms. Advanced once per frame in FramePhase::Animation; allocation-free.
// Enabling the animator (activation included) starts it over in the first state with no trigger set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationGraph.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"

namespace engine {

class Animator final : public Component {
public:
    static void Describe(Description<Animator>& d);
    /// Room for the flags of a small graph's triggers and events is made with the animator (while its object
    /// is loaded or cloned), not when a pooled one is first switched on.
    Animator();

    /// Shared with the animator's clones; read from the level's "graph".
    SharedAnimationGraph graph;

    /// The current state of the first (and only) layer.
    struct StateInfo {
        std::string_view name;
        /// Seconds into the state / its length, not clamped: a looping state adds 1 per pass,
        /// a state that ended without a way out keeps counting past 1.
        float normalizedTime = 0.0f;
        float length = 0.0f;
        bool loop = false;
        bool IsName(std::string_view n) const { return name == n; }
    };
    /// `layer` must be 0.
    StateInfo GetCurrentStateInfo(int layer = 0) const;

    /// Stays set until a transition takes it. An unknown name is logged.
    void SetTrigger(std::string_view trigger);
    void ResetTrigger(std::string_view trigger);
    bool IsTriggerSet(std::string_view trigger) const;
    /// Jumps to a state at its start, firing its events at time 0. An unknown name is logged.
    void Play(std::string_view state);

    /// One frame: a set trigger with a transition from the current state (or any state) enters
    /// its target at time 0 and the clock does not move this frame; otherwise the clock moves by
    /// `deltaTime`, firing every event whose time it passes exactly once per pass (several
    /// passes in one big step fire each pass's events) and taking end transitions and loops.
    /// At most kMaxPassesPerStep state ends (loops or end transitions) are taken in one step;
    /// the rest of a longer step is dropped, so a state set far shorter than a frame cannot spin.
    void Advance(float deltaTime);
    static constexpr int kMaxPassesPerStep = 1024;
    /// Every active, enabled animator, in creation order.
    static void AdvanceAll(float deltaTime);

    void OnEnable() override;

private:
    void SetTriggerByName(const std::string& trigger) { SetTrigger(trigger); }
    void ResetTriggerByName(const std::string& trigger) { ResetTrigger(trigger); }
    void PlayByName(const std::string& state) { Play(state); }

    void Restart();
    void Sync();
    bool Enter(int state);
    bool FireEvents(float fromSeconds, float toSeconds, bool inclusiveStart);
    void ApplyTracks(const AnimationState& s, float normalizedTime);
    bool StillRunning(uint32_t entered) const;
    size_t FlagCount() const { return graph->triggers.size() + graph->eventCount; }
    uint8_t& Trigger(size_t index) { return flags_[index]; }
    uint8_t& Reported(size_t event) { return flags_[graph->triggers.size() + event]; }

    int state_ = 0;
    float time_ = 0.0f;   // seconds into the current pass
    int passes_ = 0;      // completed passes of a looping state
    bool ended_ = false;  // a non-looping state without an end transition reached its end
    bool entryPending_ = true;
    uint32_t entered_ = 0;  // counts state entries, so an event that jumps states is noticed
    // For the state dump. Beside the counts, so that an animator takes 192 bytes, not 200: with
    // the sanitizer's red zone, one fits its 256-byte class instead of the 320-byte one.
    float normalizedTime_ = 0.0f;
    // One allocation an animator: a flag per trigger of the graph (set), then one per event of
    // the graph, state by state (its missing operation was logged).
    std::vector<uint8_t> flags_;
    // For the state dump.
    std::string stateName_;
};

}  // namespace engine
