// Collision queries over the colliders of the running scene, and the frame's trigger reports.
// Queries see every collider where its object is at the moment of the call; trigger reports are
// gathered once a frame (FramePhase::Physics) from the placement the objects had at its start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"

namespace engine {

class Collider;

/// Where a query met a collider; world space, metres.
struct RaycastHit {
    /// Valid until the collider is destroyed (at the end of the frame at the earliest).
    Collider* collider = nullptr;
    /// On the collider's surface.
    Vec3 point{0.0f};
    /// Unit length, facing back along the query's direction.
    Vec3 normal{0.0f};
    /// From the origin along the direction (for a sphere cast: how far the centre travelled).
    float distance = 0.0f;
    /// A ray on a mesh collider: interpolated from the hit triangle's vertices. Otherwise (0, 0).
    Vec2 textureCoord{0.0f};
};

namespace Physics {

/// Queries clamp their distance to this many metres.
inline constexpr float kMaxDistance = 10000.0f;

/// The first collider on `mask`'s layers, triggers included, that a sphere of `radius` meets when
/// swept from `origin` along `direction` (any length but zero) for up to `distance` metres.
/// Colliders the sphere already overlaps at `origin` are not reported. Equally near hits go to
/// the collider that joined the world first. A zero direction or a distance of 0 finds nothing.
std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction, float distance,
                                     LayerMask mask = LayerMask::All());

/// The first collider on `mask`'s layers, triggers included, on the ray from `origin` along
/// `direction` (any length but zero) within `distance` metres. Colliders that contain the origin
/// are not reported; on a mesh collider only the front of a triangle is hit.
std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float distance, LayerMask mask = LayerMask::All());

/// Every collider on `mask`'s layers, triggers included, that overlaps or touches the
/// axis-aligned box at `center` with `halfExtents`, in the order the colliders first joined the
/// world. `results` is cleared first and only ever grows, so steady use allocates nothing.
/// Returns the number found.
size_t OverlapBox(Vec3 center, Vec3 halfExtents, LayerMask mask, std::vector<Collider*>& results);

/// The frame loop's physics phase: brings every collider to its object's placement, then sends
/// OnTriggerEnter (pairs that started touching) and OnTriggerStay (pairs still touching) to the
/// enabled components of both objects. A pair in which a collider was switched off, deactivated
/// or destroyed by an earlier report gets no further calls.
void ReportTriggers();

/// Whether colliders on layers `a` and `b` report triggers to each other. Every pair does until a
/// level's "layerCollisions" setting says otherwise; queries choose their layers by mask instead.
bool LayersMeet(int a, int b);
/// Both ways. A collider's layer counts as it was when it last joined or moved, so set this
/// before colliders join (a level does while loading).
void SetLayersMeet(int a, int b, bool meet);
/// Every pair of layers meets again.
void ResetLayerMatrix();

/// What the collision world holds, for benchmarks and tests.
struct Stats {
    size_t colliders = 0;           ///< in the world now
    size_t candidatePairs = 0;      ///< pairs with a trigger whose boxes overlapped, tested by the last ReportTriggers
    size_t touchingPairs = 0;       ///< found by the last ReportTriggers
    uint64_t bulletHeapBlocks = 0;  ///< taken from the system for Bullet since start (never given back)
    size_t queryTreeDepth = 0;      ///< of the tree of still colliders that queries search
    size_t movers = 0;              ///< colliders moving lately, kept out of that tree
};
Stats GetStats();

/// Starts the collision world over, as a fresh process has it (join orders, report rounds, every
/// pair of layers meeting), so
/// that a test fixture does not depend on the tests before it. No collider may be alive.
void ResetWorld();

}  // namespace Physics
}  // namespace engine
