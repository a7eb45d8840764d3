// An object of the level: name, tag, layer, active flag, a Transform and components.
// Owned by the Scene; refer to it through Ref<SceneObject>.
#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentType.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace engine {

class Scene;

class SceneObject final : public Object {
public:
    ~SceneObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    /// 0..31.
    int layer() const { return layer_; }
    void SetLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    /// Own flag and every parent's; always false for templates and destroyed objects.
    bool activeInHierarchy() const;
    /// Runs OnCreate (first time) / OnEnable or OnDisable on the whole subtree whose state changes.
    void SetActive(bool active);
    bool IsDestroyed() const { return destroyed_; }
    /// True for a template and every object under it (never part of the running scene).
    bool IsTemplate() const { return template_; }
    /// Creation serial number: stable across runs of the same level.
    uint64_t id() const { return id_; }
    /// "Parent/Child" from the scene root (or from the template root, prefixed "template:").
    std::string Path() const;

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    /// Self first, then children depth first; inactive children skipped unless asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy() && !template_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (const Transform* child : transform_->children_) {
            const SceneObject& o = child->gameObject();
            if (!includeInactive && !o.activeSelf()) continue;
            if (T* t = o.GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeSelf()) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
        for (const Transform* child : transform_->children_)
            child->gameObject().GetComponentsInChildren(out, includeInactive);
    }
    template <class T>
    T& AddComponent() {
        return static_cast<T&>(Attach(std::make_unique<T>(), ComponentTypes::Find(typeid(T))));
    }
    /// Adds a component of a registered type; its OnCreate/OnEnable run now if the object is active.
    Component& AddComponent(const ComponentType& type);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    std::string_view DebugName() const override { return name_; }

private:
    friend class Scene;
    friend class Component;
    friend class Transform;
    SceneObject(Scene& scene, std::string name, uint64_t id);

    Component& Attach(std::unique_ptr<Component> component, const ComponentType* type);
    void Activate(bool firstCreateAllowed);
    /// OnCreate (the first time) and OnEnable of one component of an active object.
    void Wake(Component& c);
    void Deactivate();
    bool ParentChainActive() const;

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool destroyed_ = false;
    bool template_ = false;
    // Set once the object has taken part in the scene (its components got OnCreate).
    bool live_ = false;
    uint64_t id_;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
