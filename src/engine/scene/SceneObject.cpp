/*
 * Keeps an object's active state, layer and component list in step with its scene. Activity
 * combines the object's own flag with a kept answer about its ancestors, dropped whenever a flag
 * or parent above changes. SetActive and Attach call on Lifecycle for hooks only once the object
 * is Live.
 */
#include "engine/scene/SceneObject.h"

#include "Lifecycle.h"
#include "engine/core/Assert.h"
#include "engine/scene/Scene.h"

namespace engine {

// The Transform is a member of its object, not an allocation of its own, so its entry in the list
// must free nothing.
void ComponentDeleter::operator()(Component* component) const noexcept {
    if (component != &component->gameObject().transform()) delete component;
}

SceneObject::SceneObject(Scene& scene, std::string name, uint64_t id, size_t componentRoom)
    : scene_(&scene), name_(std::move(name)), id_(id) {
    components_.reserve(componentRoom);
    NoteHooks(transform_);
    Lifecycle::Attach(transform_, *this, nullptr, true);
    components_.emplace_back(&transform_);
}

SceneObject::~SceneObject() {
    // Components first: their destructors may still look at the object.
    for (auto it = components_.rbegin(); it != components_.rend(); ++it) it->reset();
}

void SceneObject::SetLayer(int layer) {
    ENGINE_ASSERT(layer >= 0 && layer < 32, "layer out of range on '" + name() + "'");
    if (layer == layer_) return;
    scene_->TouchLayer(layer_);
    layer_ = layer;
    scene_->TouchLayer(layer_);
}

bool SceneObject::ParentChainActive() const {
    if (!chainKept_) {
        const Transform* p = transform_.parent();
        // An inactive parent answers false without a look at its own ancestors. That stays right
        // until its flag flips, when SetActive drops the children's kept answers.
        chainActive_ = !p || (p->gameObject().activeSelf_ && p->gameObject().ParentChainActive());
        chainKept_ = true;
    }
    return chainActive_;
}

void SceneObject::ForgetChain() {
    if (!chainKept_) return;
    chainKept_ = false;
    ForgetChildrenChain();
}

void SceneObject::ForgetChildrenChain() {
    for (Transform* child : transform_.children_) child->gameObject().ForgetChain();
}

bool SceneObject::activeInHierarchy() const {
    return activeSelf_ && state_ != ObjectState::Destroyed && !template_ && ParentChainActive();
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active || IsDestroyed()) return;
    // Comparing before and after filters out flips without effect: under an inactive parent both
    // are false, so the flag is stored and no hook runs.
    const bool was = activeInHierarchy();
    activeSelf_ = active;
    ForgetChildrenChain();
    const bool now = activeInHierarchy();
    if (state_ != ObjectState::Live || was == now) return;
    if (now)
        Lifecycle::Activate(*this);
    else
        Lifecycle::Deactivate(*this);
}

Component& SceneObject::AddComponent(const ComponentType& type) { return Attach(type.Create(), &type); }

Component& SceneObject::Attach(std::unique_ptr<Component> component, const ComponentType* type) {
    ENGINE_ASSERT(!IsDestroyed(), "AddComponent on destroyed object '" + name() + "'");
    Component& c = *component;
    Lifecycle::Attach(c, *this, type, true);
    components_.emplace_back(component.release());
    if (!template_) scene_->Track(c);
    // Waking comes last, so hooks that run here find the component already listed and, outside
    // templates, tracked by the scene.
    if (state_ == ObjectState::Live && activeInHierarchy()) Lifecycle::Wake(c);
    return c;
}

std::string SceneObject::Path() const {
    std::string path = name();
    const Transform* t = transform_.parent();
    for (; t; t = t->parent()) path = t->gameObject().name() + "/" + path;
    return template_ ? "template:" + path : path;
}

}  // namespace engine
