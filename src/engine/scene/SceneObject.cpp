#include "engine/scene/SceneObject.h"

#include "engine/core/Assert.h"
#include "engine/scene/Scene.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string name, uint64_t id)
    : scene_(&scene), name_(std::move(name)), id_(id) {
    auto transform = std::make_unique<Transform>();
    transform->object_ = this;
    transform->type_ = nullptr;
    transform_ = transform.get();
    components_.push_back(std::move(transform));
}

SceneObject::~SceneObject() {
    // Components first: their destructors may still look at the object.
    for (auto it = components_.rbegin(); it != components_.rend(); ++it) it->reset();
}

void SceneObject::SetLayer(int layer) {
    ENGINE_ASSERT(layer >= 0 && layer < 32, "layer out of range on '" + name_ + "'");
    layer_ = layer;
}

bool SceneObject::ParentChainActive() const {
    for (const Transform* p = transform_->parent(); p; p = p->parent())
        if (!p->gameObject().activeSelf_) return false;
    return true;
}

bool SceneObject::activeInHierarchy() const { return activeSelf_ && !destroyed_ && !template_ && ParentChainActive(); }

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active || destroyed_) return;
    const bool was = activeInHierarchy();
    activeSelf_ = active;
    const bool now = activeInHierarchy();
    if (!live_ || was == now) return;
    if (now)
        Activate(true);
    else
        Deactivate();
}

void SceneObject::Wake(Component& c) {
    if (!c.created_) {
        c.created_ = true;
        c.OnCreate();
    }
    // OnCreate may have switched the object off again.
    if (c.enabled_ && !c.enableCalled_ && activeInHierarchy()) {
        c.enableCalled_ = true;
        c.OnEnable();
        if (!c.started_) scene_->QueueStart(c);
    }
}

void SceneObject::Activate(bool) {
    // Each component of this object, then each child that is itself active, depth first;
    // re-checked before every hook since a hook may switch objects off again.
    for (size_t i = 0; i < components_.size(); ++i) {
        if (!activeInHierarchy()) return;
        Component& c = *components_[i];
        if (!c.destroyed_) Wake(c);
    }
    for (size_t i = 0; i < transform_->children_.size(); ++i) {
        SceneObject& child = transform_->children_[i]->gameObject();
        if (child.activeInHierarchy()) child.Activate(true);
    }
}

void SceneObject::Deactivate() {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        c.StopAllRoutines();
        if (c.enableCalled_) {
            c.enableCalled_ = false;
            c.OnDisable();
        }
    }
    for (size_t i = 0; i < transform_->children_.size(); ++i) {
        SceneObject& child = transform_->children_[i]->gameObject();
        if (child.activeSelf_ && !child.destroyed_) child.Deactivate();
    }
}

Component& SceneObject::AddComponent(const ComponentType& type) { return Attach(type.Create(), &type); }

Component& SceneObject::Attach(std::unique_ptr<Component> component, const ComponentType* type) {
    ENGINE_ASSERT(!destroyed_, "AddComponent on destroyed object '" + name_ + "'");
    Component& c = *component;
    c.object_ = this;
    c.type_ = type;
    components_.push_back(std::move(component));
    if (!template_) scene_->Track(c);
    if (live_ && activeInHierarchy()) Wake(c);
    return c;
}

std::string SceneObject::Path() const {
    std::string path = name_;
    const Transform* t = transform_->parent();
    for (; t; t = t->parent()) path = t->gameObject().name_ + "/" + path;
    return template_ ? "template:" + path : path;
}

}  // namespace engine
