// Base of every behaviour. The scene calls the hooks; a component never runs a loop of its own.
// Routines started on a component stop when its object is deactivated or destroyed.
#pragma once

#include <string>
#include <string_view>

#include "engine/routine/RoutineOwner.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"

namespace engine {

class SceneObject;
class Transform;
class Collider;
class ComponentType;

class Component : public Object, public RoutineOwner {
public:
    ~Component() override;

    SceneObject& gameObject() const { return *object_; }
    Transform& transform() const;
    /// The registered type (null for a component type that was never registered).
    const ComponentType* Type() const { return type_; }

    bool enabled() const { return enabled_; }
    /// Disabling stops OnUpdate and calls OnDisable; routines keep running.
    void SetEnabled(bool enabled);
    /// Enabled, its object active in the hierarchy and not destroyed.
    bool IsActiveAndEnabled() const;
    /// True from Scene::Destroy (of it or its object) on; its hooks no longer run.
    bool IsDestroyed() const { return destroyed_; }

    std::string_view DebugName() const override;

    /// Once, when the object is created (loaded or cloned), or at its first activation.
    virtual void OnCreate() {}
    /// Once in the component's life, before its first OnUpdate.
    virtual void OnStart() {}
    /// Every frame while active and enabled.
    virtual void OnUpdate() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

protected:
    Component() = default;
    bool CanRunRoutines() const override;
    std::string_view RoutineOwnerName() const override { return DebugName(); }

private:
    friend class SceneObject;
    friend class Scene;

    SceneObject* object_ = nullptr;
    const ComponentType* type_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enableCalled_ = false;
    bool destroyed_ = false;
};

}  // namespace engine
