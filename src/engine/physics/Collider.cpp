/*
 * Reports each collider's construction, enabling, disabling and destruction to the collision
 * world.
 */
#include "engine/physics/Collider.h"

#include "CollisionWorld.h"

namespace engine {

Collider::Collider(Kind kind) : kind_(kind) { detail::CollisionWorld::Get().ColliderMade(); }

Collider::~Collider() {
    detail::CollisionWorld& world = detail::CollisionWorld::Get();
    // A body points back at its collider, and that pointer would dangle after this.
    if (body_) world.Release(*this);
    world.ColliderGone();
}

void Collider::OnEnable() { detail::CollisionWorld::Get().Add(*this); }

void Collider::OnDisable() { detail::CollisionWorld::Get().Remove(*this); }

}  // namespace engine
