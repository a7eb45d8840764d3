#include "engine/physics/Physics.h"

#include "CollisionWorld.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace detail {

struct TriggerDelivery {
    /// Both colliders still in the world, with the memberships the pair was found with: a hook
    /// may have switched one off, deactivated or destroyed its object, even switched it back on.
    static bool Lasts(const TriggerPair& p) {
        return p.first->membership_ == p.firstMembership && p.second->membership_ == p.secondMembership &&
               !p.first->IsInvalidated() && !p.second->IsInvalidated();
    }

    static void ToComponentsOf(Collider& receiver, Collider& other, const TriggerPair& p) {
        SceneObject& object = receiver.gameObject();
        // Most colliders' objects (bullets, track pieces) have no one listening.
        if (!object.HearsTriggers()) return;
        // By index: a hook may add components (the list may move). The receiver being in the
        // world means its object is active; each component still needs to be enabled and alive.
        const auto& components = object.components();
        for (size_t i = 0; i < components.size(); ++i) {
            Component& c = *components[i];
            if (!c.HearsTriggers() || !c.enabled() || c.IsInvalidated()) continue;
            if (!Lasts(p)) return;
            if (p.entered)
                c.OnTriggerEnter(other);
            else
                c.OnTriggerStay(other);
        }
    }

    static void Send(const TriggerPair& p) {
        ToComponentsOf(*p.first, *p.second, p);
        ToComponentsOf(*p.second, *p.first, p);
    }
};

}  // namespace detail

namespace Physics {

bool LayersMeet(int a, int b) {
    if (a < 0 || a >= Layers::kCount || b < 0 || b >= Layers::kCount) return false;
    return detail::LayerMatrix()[a] >> b & 1u;
}

void SetLayersMeet(int a, int b, bool meet) {
    if (a < 0 || a >= Layers::kCount || b < 0 || b >= Layers::kCount) return;
    auto& matrix = detail::LayerMatrix();
    if (meet) {
        matrix[a] |= 1u << b;
        matrix[b] |= 1u << a;
    } else {
        matrix[a] &= ~(1u << b);
        matrix[b] &= ~(1u << a);
    }
}

void ResetLayerMatrix() { detail::LayerMatrix().fill(0xffffffffu); }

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
    for (const detail::TriggerPair& p : detail::CollisionWorld::Get().FindTriggerPairs())
        detail::TriggerDelivery::Send(p);
}

Stats GetStats() { return detail::CollisionWorld::Get().GetStats(); }

void ResetWorld() {
    detail::CollisionWorld::Get().Reset();
    ResetLayerMatrix();
}

}  // namespace Physics
}  // namespace engine
