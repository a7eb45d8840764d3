// A capsule-shaped collider: a cylinder with a hemisphere on each end.
#pragma once

#include "engine/physics/Collider.h"
#include "engine/reflect/FieldTraits.h"

namespace engine {

class CapsuleCollider final : public Collider {
public:
    /// The local axis the capsule runs along.
    enum Direction : int { X = 0, Y = 1, Z = 2 };

    CapsuleCollider() : Collider(Kind::Capsule) {}

    /// Scaled by the larger scale factor of the two axes across the capsule.
    ShapeField<float> radius{this, 0.5f};
    /// End to end, hemispheres included; scaled along `direction`. Under 2 x radius: a sphere.
    ShapeField<float> height{this, 2.0f};
    ShapeField<Direction> direction{this, Y};

    static void Describe(Description<CapsuleCollider>& d);
};

/// In level files "X", "Y" or "Z" (0, 1 or 2 read too, like the axis index it is).
template <>
struct EnumNames<CapsuleCollider::Direction> {
    static constexpr std::array names{"X", "Y", "Z"};
};

}  // namespace engine
