// A box-shaped collider.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider final : public Collider {
public:
    BoxCollider() : Collider(Kind::Box) {}

    /// Edge lengths along the object's local axes.
    ShapeField<Vec3> size{this, Vec3(1.0f)};

    static void Describe(Description<BoxCollider>& d);
};

}  // namespace engine
