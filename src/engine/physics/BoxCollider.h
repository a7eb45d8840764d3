// A box-shaped collider.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider final : public Collider {
public:
    BoxCollider() : Collider(Kind::Box) {}

    /// Edge lengths along the object's local axes.
    Vec3 size{1.0f};

    static void Describe(Description<BoxCollider>& d);
};

}  // namespace engine
