// A sphere-shaped collider.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider final : public Collider {
public:
    SphereCollider() : Collider(Kind::Sphere) {}

    /// Scaled by the largest of the object's three scale factors, so it stays a sphere.
    ShapeField<float> radius{this, 0.5f};

    static void Describe(Description<SphereCollider>& d);
};

}  // namespace engine
