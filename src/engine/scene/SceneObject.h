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
#include "engine/scene/TreeWalk.h"

namespace engine {

class Scene;
class Lifecycle;

/// Deletes a component of an object; the object's Transform, part of the object, is left alone.
struct ComponentDeleter {
    void operator()(Component* component) const noexcept;
};
using ComponentPtr = std::unique_ptr<Component, ComponentDeleter>;

/// Pending: created in a batch (a level load, a clone being built) or a template, no hooks yet;
/// Live: part of the running scene; Destroyed: hooks stopped, freed at the end of the frame.
enum class ObjectState : uint8_t { Pending, Live, Destroyed };

class SceneObject final : public Object {
public:
    ~SceneObject() override;

    const std::string& name() const { return sharedName_ ? *sharedName_ : name_; }
    void SetName(std::string name) {
        name_ = std::move(name);
        sharedName_.reset();
    }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    /// 0..31. A move moves the activity stamp of both layers (Scene::ActivityStamp).
    int layer() const { return layer_; }
    void SetLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    /// Own flag and every parent's; always false for templates and destroyed objects.
    bool activeInHierarchy() const;
    /// Runs OnCreate (first time) / OnEnable or OnDisable on the whole subtree whose state changes.
    void SetActive(bool active);
    bool IsDestroyed() const { return state_ == ObjectState::Destroyed; }
    /// True for a template and every object under it (never part of the running scene).
    bool IsTemplate() const { return template_; }
    /// Creation serial number: stable across runs of the same level.
    uint64_t id() const { return id_; }
    /// "Parent/Child" from the scene root (or from the template root, prefixed "template:").
    std::string Path() const;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    template <class T>
    T* GetComponent() const {
        for (size_t i = FirstCandidate<T>(); i < components_.size(); ++i)
            if (const auto& c = components_[i]; !c->IsDestroyed())
                if (T* t = As<T>(c.get())) return t;
        return nullptr;
    }
    /// Self first, then children depth first; inactive children skipped unless asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy() && !template_) return nullptr;
        T* found = nullptr;
        WalkTree(*this, [&](const SceneObject& o) {
            if (&o != this && !includeInactive && !o.activeSelf()) return WalkStep::Over;
            found = o.GetComponent<T>();
            return found ? WalkStep::Stop : WalkStep::Into;
        });
        return found;
    }
    /// Appends self's, then the children's depth first; inactive objects skipped unless asked.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        WalkTree(*this, [&](const SceneObject& o) {
            if (!includeInactive && !o.activeSelf()) return WalkStep::Over;
            for (size_t i = FirstCandidate<T>(); i < o.components_.size(); ++i)
                if (const auto& c = o.components_[i]; !c->IsDestroyed())
                    if (T* t = As<T>(c.get())) out.push_back(t);
            return WalkStep::Into;
        });
    }
    template <class T>
    T& AddComponent() {
        return static_cast<T&>(Attach(MakeComponent<T>(), ComponentTypes::Find(typeid(T))));
    }
    /// Adds a component of a registered type; its OnCreate/OnEnable run now if the object is active.
    Component& AddComponent(const ComponentType& type);
    const std::vector<ComponentPtr>& components() const { return components_; }
    /// Whether a component that ever joined the object may override a trigger hook; when not,
    /// trigger reports skip the object.
    bool HearsTriggers() const { return triggerHearers_ > 0; }

    std::string_view DebugName() const override { return name(); }

private:
    friend class Scene;
    friend class Lifecycle;
    friend class Transform;
    /// `componentRoom`: room for the Transform and the components it is about to get.
    SceneObject(Scene& scene, std::string name, uint64_t id, size_t componentRoom);

    Component& Attach(std::unique_ptr<Component> component, const ComponentType* type);
    /// The Transform always comes first and is never registered; a look-up of another type
    /// starts past it.
    template <class T>
    static constexpr size_t FirstCandidate() {
        return std::is_base_of_v<T, Transform> ? 0 : 1;
    }
    bool ParentChainActive() const;
    /// Drops the kept parent-chain flag of this object and its descendants (after a move to
    /// another parent). One whose flag is dropped never has a descendant that keeps one.
    void ForgetChain();
    /// The children's flags after this object's own flag changed.
    void ForgetChildrenChain();

    Scene* scene_;
    std::string name_;
    // A clone's name at Scene::kMaxCloneName, which its own clones carry unchanged: one string for
    // the whole chain (name_ is then empty).
    std::shared_ptr<const std::string> sharedName_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    // Whether every ancestor is active itself, kept until a flag or a parent above changes:
    // activeInHierarchy is asked for every renderer and component each frame.
    mutable bool chainKept_ = false;
    mutable bool chainActive_ = false;
    bool template_ = false;
    ObjectState state_ = ObjectState::Pending;
    uint64_t id_;
    std::vector<ComponentPtr> components_;
    // Components that may hear triggers, counted as they join (never less than the live ones).
    int triggerHearers_ = 0;
    // In the object's own allocation: one allocation less for each object of a big scene. Last,
    // so that it goes right after the other components, before the rest of the object.
    Transform transform_;
};

}  // namespace engine
