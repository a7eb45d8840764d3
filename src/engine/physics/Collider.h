// Base of the collision shapes: the trigger flag and centre every shape has, and its place in
// the collision world, which follows the component's enabled flag and its object's activation.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

template <class T>
class Description;

namespace detail {
struct Body;
class CollisionWorld;
struct TriggerDelivery;
}  // namespace detail

/// A shape on its object that follows the object's world position, rotation and scale.
/// It takes part in queries and trigger reports only while it is enabled and its object is
/// active in the hierarchy; switching either takes effect at once. Sizes of every shape are in
/// the object's local units and grow with its scale; a negative scale factor counts as its
/// magnitude, except that it mirrors a mesh collider.
class Collider : public Component {
public:
    /// Overlaps are reported to both objects' components as OnTriggerEnter / OnTriggerStay.
    /// A pair of two non-trigger colliders reports nothing.
    bool isTrigger = false;
    /// Centre of the shape in the object's local space.
    Vec3 center{0.0f};

    ~Collider() override;
    void OnEnable() override;
    void OnDisable() override;

    enum class Kind : uint8_t { Box, Sphere, Capsule, Mesh };
    Kind kind() const { return kind_; }
    /// True while queries and trigger reports can see the collider.
    bool IsInWorld() const { return membership_ != 0; }

protected:
    explicit Collider(Kind kind) : kind_(kind) {}

    /// Describes the fields every shape shares; each shape's Describe starts with it.
    template <class T>
    static void DescribeCommon(Description<T>& d) {
        d.Field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger));
        d.Field("center", static_cast<Vec3 T::*>(&Collider::center));
    }

private:
    friend class detail::CollisionWorld;
    friend struct detail::TriggerDelivery;

    const Kind kind_;
    detail::Body* body_ = nullptr;
    // Non-zero while in the world, and new each time the collider joins it: a pair broken off by
    // leaving (disabled, deactivated) can then never pass for one that lasted.
    uint32_t membership_ = 0;
};

}  // namespace engine
