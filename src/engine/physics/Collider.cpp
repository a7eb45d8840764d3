#include "engine/physics/Collider.h"

#include "CollisionWorld.h"

namespace engine {

Collider::~Collider() {
    if (body_) detail::CollisionWorld::Get().Release(*this);
}

void Collider::OnEnable() { detail::CollisionWorld::Get().Add(*this); }

void Collider::OnDisable() { detail::CollisionWorld::Get().Remove(*this); }

}  // namespace engine
