/*
 * Derives world placement from local values and the parent chain, and turns world values back into
 * local ones when they are set. Matrices are built on demand and kept; a change drops them down
 * the subtree and, if anyone listens, records the subtree as changed. Re-parenting also updates
 * the scene's roots and the activity of the moved objects.
 */
#include "engine/scene/Transform.h"

#include <algorithm>

#include "Lifecycle.h"
#include "engine/core/Assert.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {

Transform::~Transform() { TransformChanges::Forget(*this); }

void Transform::MarkChanged() {
    // A refusal means each reader still has this transform ahead of it, along with the descendants
    // recorded with it, so the walk can stop.
    if (!TransformChanges::Record(*this)) return;
    for (Transform* child : children_) child->MarkChanged();
}

void Transform::InvalidateWorld() {
    if (!worldKept_) return;
    worldKept_ = false;
    for (Transform* child : children_) child->InvalidateWorld();
}

const Mat4& Transform::LocalToWorldMatrix() const {
    if (!worldKept_) {
        const Mat4 local = Trs(localPosition_, localRotation_, localScale_);
        // Asking the parent first fills the whole chain above, so a kept matrix implies kept
        // ancestors. InvalidateWorld relies on this when it stops at a dropped one.
        world_ = parent_ ? parent_->LocalToWorldMatrix() * local : local;
        worldKept_ = true;
    }
    return world_;
}

Mat4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

Vec3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

Quat Transform::rotation() const {
    return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::SetPosition(Vec3 world) {
    // Under an unrotated parent at (10, 0, 0) with scale 2, world (14, 0, 0) is stored as local
    // (2, 0, 0).
    Assign(localPosition_, parent_ ? parent_->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(Quat world) {
    Assign(localRotation_, glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world));
}

Vec3 Transform::TransformPoint(Vec3 local) const { return Vec3(LocalToWorldMatrix() * Vec4(local, 1.0f)); }

Vec3 Transform::InverseTransformPoint(Vec3 world) const { return Vec3(WorldToLocalMatrix() * Vec4(world, 1.0f)); }

void Transform::SetParent(Transform* parent, bool keepWorld) {
    if (parent == parent_) return;
    ENGINE_ASSERT(!gameObject().IsDestroyed() && (!parent || !parent->gameObject().IsDestroyed()),
                  "cannot re-parent '" + gameObject().name() + "': it or its new parent is destroyed");
    ENGINE_ASSERT(!parent || (parent != this && !parent->IsChildOf(*this)),
                  std::string("cannot parent '") + gameObject().name() + "' under its own subtree");
    Scene& scene = *gameObject().scene_;
    if (parent) scene.CheckReparent(gameObject(), *parent);
    // World values and activity must be read while the old parent is still set; the limit check
    // above throws before anything has changed.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();
    const bool wasActive = gameObject().activeInHierarchy();

    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    } else {
        scene.RemoveRoot(gameObject());
    }
    parent_ = parent;
    Scene::TreeChanged();
    InvalidateWorld();
    // Without this, the activity check at the end could answer from the old parent's chain.
    gameObject().ForgetChain();
    if (parent_) {
        parent_->children_.push_back(this);
    } else if (!gameObject().template_) {
        scene.AddRoot(gameObject());
    }
    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // Divides per axis: world scale 6 under a parent scale of 3 becomes local 2. An axis the
        // parent scales by 0 gets 0 instead of a division by zero.
        const Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3(1.0f);
        SetLocalScale(Vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : 0.0f,
                           parentScale.y != 0 ? worldScale.y / parentScale.y : 0.0f,
                           parentScale.z != 0 ? worldScale.z / parentScale.z : 0.0f));
    }
    // The setters above record only values that differ, and with keepWorld off none runs, so the
    // move itself is recorded here.
    if (TransformChanges::HasReaders()) MarkChanged();
    // Moving under an inactive (or active) parent changes the subtree's hierarchy state.
    const bool nowActive = gameObject().activeInHierarchy();
    if (gameObject().state_ == ObjectState::Live && wasActive != nowActive) {
        if (nowActive)
            Lifecycle::Activate(gameObject());
        else
            Lifecycle::Deactivate(gameObject());
    }
}

Transform& Transform::GetChild(int index) const {
    ENGINE_ASSERT(index >= 0 && index < childCount(),
                  std::string("child index out of range on '") + gameObject().name() + "'");
    return *children_[size_t(index)];
}

Transform* Transform::Find(std::string_view name) const {
    for (Transform* child : children_)
        if (child->gameObject().name() == name) return child;
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    // Roots answer 0 whatever their place among the scene's roots.
    if (!parent_) return 0;
    const auto& siblings = parent_->children_;
    return int(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

bool Transform::IsChildOf(const Transform& other) const {
    // The walk starts at this transform, so it counts as a child of itself.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

}  // namespace engine
