// Placement of a scene object: local position / rotation / scale under an optional parent.
// World values are derived from the parent chain; the world matrix is kept until this transform
// or an ancestor changes, so readers of a frame share one product. Every object has exactly one.
// Setting a value that differs, or the parent, puts the transform and its descendants on the
// change signal (TransformChanges.h).
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/TransformChanges.h"

namespace engine {

class Transform final : public Component {
public:
    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalPosition(Vec3 p) { Assign(localPosition_, p); }
    void SetLocalRotation(Quat r) { Assign(localRotation_, glm::normalize(r)); }
    void SetLocalScale(Vec3 s) { Assign(localScale_, s); }
    Vec3 localEulerAngles() const { return ToEuler(localRotation_); }
    void SetLocalEulerAngles(Vec3 degrees) { Assign(localRotation_, FromEuler(degrees)); }

    Vec3 position() const;
    Quat rotation() const;
    /// World scale, ignoring any skew that rotated non-uniform parents introduce.
    Vec3 lossyScale() const;
    void SetPosition(Vec3 world);
    void SetRotation(Quat world);
    Vec3 eulerAngles() const { return ToEuler(rotation()); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(FromEuler(degrees)); }

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    /// Kept from the last call until a local value or the parent of this transform or of an
    /// ancestor changes.
    const Mat4& LocalToWorldMatrix() const;
    Mat4 WorldToLocalMatrix() const;
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    /// Moves by `delta` in world space.
    void Translate(Vec3 delta) { SetPosition(position() + delta); }

    Transform* parent() const { return parent_; }
    /// Re-parents (null = scene root). keepWorld keeps the world placement, else the local values.
    void SetParent(Transform* parent, bool keepWorld = true);
    int childCount() const { return int(children_.size()); }
    Transform& GetChild(int index) const;
    /// The first child with this name, or null.
    Transform* Find(std::string_view name) const;
    int GetSiblingIndex() const;
    bool IsChildOf(const Transform& other) const;

    ~Transform() override;

private:
    friend class Scene;
    friend class SceneObject;
    friend class TransformChanges;

    template <class V>
    void Assign(V& field, const V& value) {
        if (field == value) return;
        field = value;
        if (worldKept_) InvalidateWorld();
        if (TransformChanges::HasReaders()) MarkChanged();
    }
    /// Records this transform and its descendants on the change signal.
    void MarkChanged();
    /// Drops the kept world matrix of this transform and its descendants. A transform whose
    /// matrix is dropped never has a descendant that keeps one, so the walk stops there.
    void InvalidateWorld();

    Vec3 localPosition_{0.0f};
    Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable Mat4 world_{1.0f};
    mutable bool worldKept_ = false;
    // Where the change signal holds this transform (valid while the epoch matches).
    uint32_t changeEpoch_ = 0;
    uint32_t changeSlot_ = 0;
};

}  // namespace engine
