// Base of every behaviour. The scene calls the hooks; a component never runs a loop of its own.
// Routines started on a component stop when its object is deactivated or destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/routine/RoutineOwner.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"

namespace engine {

class SceneObject;
class Transform;
class Collider;
class ComponentType;
class Lifecycle;

/// Where a component is in its life. Lifecycle moves it along, one function per edge:
/// Attached -Create-> Created -Enable-> Enabled -Start-> Started -Disable-> Disabled -Enable->
/// Started; Enabled -Disable-> Created (never started); any live state -Destroy-> Destroyed
/// -Finish-> Gone (Destroy goes straight to Gone before Create ever ran).
enum class LifeState : uint8_t {
    Attached,   ///< on its object; OnCreate not yet run (object inactive, loading or a template)
    Created,    ///< OnCreate ran; not enabled (disabled, or its object inactive); never started
    Enabled,    ///< OnEnable ran; OnStart due in the next start phase
    Started,    ///< enabled and started: gets OnUpdate
    Disabled,   ///< started, then OnDisable ran (disabled, or its object deactivated)
    Destroyed,  ///< destroyed, hooks stopped; OnDestroy due at the end of the frame
    Gone,       ///< OnDestroy ran, or the component was destroyed before OnCreate
};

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
    bool IsDestroyed() const { return state_ >= LifeState::Destroyed; }
    LifeState lifeState() const { return state_; }

    std::string_view DebugName() const override;
    /// False only when its type is known not to override OnTriggerEnter or OnTriggerStay, so
    /// that trigger reports can pass it by.
    bool HearsTriggers() const { return hearsTriggers_; }
    /// False only when its type is known not to override OnUpdate: the update walk leaves it out.
    bool HasUpdate() const { return hasUpdate_; }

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
    friend class Lifecycle;
    template <class T>
    friend void NoteHooks(T& c);

    SceneObject* object_ = nullptr;
    const ComponentType* type_ = nullptr;
    /// The designer's flag; whether OnEnable has run is in state_.
    bool enabled_ = true;
    LifeState state_ = LifeState::Attached;
    bool hearsTriggers_ = true;
    bool hasUpdate_ = true;
};

/// A new, unattached component of type T (every factory of the engine makes them so).
/// Notes which hooks a T overrides: the scene calls only those.
template <class T>
void NoteHooks(T& c) {
    // A type that inherits both hooks from Component names them as Component's members.
    using Hook = void (Component::*)(Collider&);
    c.hearsTriggers_ =
        !std::is_same_v<decltype(&T::OnTriggerEnter), Hook> || !std::is_same_v<decltype(&T::OnTriggerStay), Hook>;
    c.hasUpdate_ = !std::is_same_v<decltype(&T::OnUpdate), void (Component::*)()>;
}

template <class T>
std::unique_ptr<T> MakeComponent() {
    auto c = std::make_unique<T>();
    NoteHooks(*c);
    return c;
}

}  // namespace engine
