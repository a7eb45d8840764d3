#include "engine/physics/Physics.h"

#include "engine/physics/Collider.h"
#include "engine/physics/CollisionWorld.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace detail {

struct TriggerDelivery {
    /// Both colliders still in the world with the membership the pair was found with.
    static bool Lasts(const TriggerPair& p) {
        const Collider* a = p.first.Get();
        const Collider* b = p.second.Get();
        return a && b && a->membership_ == p.firstMembership && b->membership_ == p.secondMembership;
    }

    static void ToComponentsOf(Collider& receiver, Collider& other, const TriggerPair& p) {
        // By index: a hook may add components (the list may move) or switch this object off.
        const auto& components = receiver.gameObject().components();
        for (size_t i = 0; i < components.size(); ++i) {
            if (!Lasts(p)) return;
            Component& c = *components[i];
            if (!c.IsActiveAndEnabled()) continue;
            if (p.entered) c.OnTriggerEnter(other);
            else c.OnTriggerStay(other);
        }
    }

    static void Send(const TriggerPair& p) {
        if (!Lasts(p)) return;
        ToComponentsOf(*p.first, *p.second, p);
        if (!Lasts(p)) return;
        ToComponentsOf(*p.second, *p.first, p);
    }
};

}  // namespace detail

namespace Physics {

std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction, float distance, LayerMask mask) {
    return detail::CollisionWorld::Get().SphereCast(origin, radius, direction, distance, mask);
}

std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float distance, LayerMask mask) {
    return detail::CollisionWorld::Get().Raycast(origin, direction, distance, mask);
}

size_t OverlapBox(Vec3 center, Vec3 halfExtents, LayerMask mask, std::vector<Collider*>& results) {
    return detail::CollisionWorld::Get().OverlapBox(center, halfExtents, mask, results);
}

void ReportTriggers() {
    for (const detail::TriggerPair& p : detail::CollisionWorld::Get().FindTriggerPairs()) detail::TriggerDelivery::Send(p);
}

Stats GetStats() { return detail::CollisionWorld::Get().GetStats(); }

}  // namespace Physics
}  // namespace engine
