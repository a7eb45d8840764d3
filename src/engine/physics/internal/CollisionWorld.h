// The collision world behind Physics.h and the colliders: Bullet's world (for the queries), one
// body per collider, the sync of changed colliders into it, the queries and the frame's touching
// pairs. Bullet's types stay behind CollisionWorldImpl.h.
#pragma once

#ifndef RUNNER_INSIDE_PHYSICS
#error "internal to the physics module"
#endif

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "PairFinder.h"
#include "engine/physics/Physics.h"

namespace engine::detail {

class CollisionWorld {
public:
    /// The one world; it lives for the whole process, so colliders may be destroyed at any time.
    static CollisionWorld& Get();
    /// Starts the world over, as at the start of the process: join orders, reports and ids
    /// begin again. No collider may be alive.
    void Reset();

    /// A collider was made (loaded, cloned or added), in the world or not yet: the world makes
    /// room for every collider that exists, so that switching pooled ones on in the middle of
    /// play never grows its lists. ColliderGone: one was destroyed.
    void ColliderMade();
    void ColliderGone();
    /// The collider joins the world with a new membership (OnEnable).
    void Add(Collider& collider);
    /// The collider leaves the world; its pairs end (OnDisable).
    void Remove(Collider& collider);
    /// Frees the collider's body (its destructor).
    void Release(Collider& collider);
    /// A shape field of a collider in the world was assigned: it is synced before the next query.
    void ShapeChanged(Collider& collider);
    /// A shape field of a collider not in the world was assigned (it is being loaded or cloned):
    /// the list it will settle on has room for every collider.
    void Expect(Collider& collider);

    /// Syncs what changed, finds the touching pairs and compares with the previous call.
    const std::vector<TriggerPair>& FindTriggerPairs();

    std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction, float distance, LayerMask mask);
    std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float distance, LayerMask mask);
    size_t OverlapBox(Vec3 center, Vec3 halfExtents, LayerMask mask, std::vector<Collider*>& results);

    Physics::Stats GetStats() const;

private:
    CollisionWorld();
    ~CollisionWorld();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::detail
