// Base of the collision shapes: the trigger flag and centre every shape has, and its place in
// the collision world, which follows the component's enabled flag and its object's activation.
// Shape fields are ShapeFields: assigning one (in code, from a level, in a clone) tells the world.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/reflect/FieldTraits.h"
#include "engine/scene/Component.h"

namespace engine {

template <class T>
class Description;
class Collider;

/// A field of a collider's shape. It reads like its value; assigning it is the setter that marks
/// the collider's shape changed, so the collision world re-syncs only colliders that changed.
template <class T>
class ShapeField {
public:
    ShapeField(Collider* owner, T value) : value_(std::move(value)), owner_(owner) {}
    ShapeField(const ShapeField&) = delete;
    /// Copies the value only: the field stays with its own collider.
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): assigning its own value only marks it changed
    ShapeField& operator=(const ShapeField& other) { return *this = other.value_; }
    ShapeField& operator=(const T& value);

    operator const T&() const { return value_; }
    const T& value() const { return value_; }
    const T* operator->() const { return &value_; }
    bool operator==(const T& other) const { return value_ == other; }

private:
    T value_;
    Collider* owner_;
};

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
    ShapeField<bool> isTrigger{this, false};
    /// Centre of the shape in the object's local space.
    ShapeField<Vec3> center{this, Vec3(0.0f)};

    ~Collider() override;
    void OnEnable() override;
    void OnDisable() override;

    enum class Kind : uint8_t { Box, Sphere, Capsule, Mesh };
    Kind kind() const { return kind_; }

protected:
    explicit Collider(Kind kind);

    /// Describes the fields every shape shares; each shape's Describe starts with it.
    template <class T>
    static void DescribeCommon(Description<T>& d) {
        d.Field("isTrigger", static_cast<ShapeField<bool> T::*>(&Collider::isTrigger));
        d.Field("center", static_cast<ShapeField<Vec3> T::*>(&Collider::center));
    }

private:
    friend class detail::CollisionWorld;
    friend struct detail::TriggerDelivery;
    template <class V>
    friend class ShapeField;

    void ShapeChanged();

    const Kind kind_;
    detail::Body* body_ = nullptr;
    // Non-zero while in the world, and new each time the collider joins it: a pair broken off by
    // leaving (disabled, deactivated) can then never pass for one that lasted.
    uint32_t membership_ = 0;
};

template <class T>
ShapeField<T>& ShapeField<T>::operator=(const T& value) {
    value_ = value;
    owner_->ShapeChanged();
    return *this;
}

/// A shape field reads, writes and copies as its value; reading or copying one goes through its
/// setter.
template <class V>
struct FieldTraits<ShapeField<V>> {
    static void Read(ShapeField<V>& field, const Json& j, ReadContext& c) {
        V value = field.value();
        FieldTraits<V>::Read(value, j, c);
        field = value;
    }
    static Json Write(const ShapeField<V>& field) { return FieldTraits<V>::Write(field.value()); }
    static void Copy(ShapeField<V>& dst, const ShapeField<V>& src, const CloneMap& map) {
        V value = dst.value();
        CopyField(value, src.value(), map);
        dst = value;
    }
};

}  // namespace engine
