/*
 * Moves components through their LifeState and applies those moves to whole object trees. The
 * functions that call a hook directly check the state, write the new one and only then call it, so
 * a hook that re-enters sees the move as made and a repeated call does nothing. Wake joins Create
 * and Enable, and the tree functions apply the single steps to each object they visit. Since a
 * hook may disable, destroy or add components, state is checked again after hooks have run.
 */
#include "Lifecycle.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TreeWalk.h"

namespace engine {

void Lifecycle::Create(Component& c) {
    if (c.state_ != LifeState::Attached) return;
    c.state_ = LifeState::Created;
    c.OnCreate();
}

void Lifecycle::Enable(Component& c) {
    if (c.state_ == LifeState::Created) {
        c.state_ = LifeState::Enabled;
        c.object_->scene_->QueueStart(c);
    } else if (c.state_ == LifeState::Disabled) {
        // Started before, so it skips Enabled and the start queue, and OnStart does not run twice.
        c.state_ = LifeState::Started;
    } else {
        return;
    }
    c.object_->scene_->TouchLayer(c.object_->layer_);
    c.OnEnable();
}

void Lifecycle::Start(Component& c) {
    // A component disabled or destroyed since it was queued is passed by, and so is one queued
    // twice.
    if (c.state_ != LifeState::Enabled) return;
    c.state_ = LifeState::Started;
    c.OnStart();
}

void Lifecycle::Disable(Component& c) {
    if (c.state_ == LifeState::Enabled)
        c.state_ = LifeState::Created;
    else if (c.state_ == LifeState::Started)
        c.state_ = LifeState::Disabled;
    else
        return;
    c.object_->scene_->TouchLayer(c.object_->layer_);
    c.OnDisable();
}

void Lifecycle::Destroy(Component& c) {
    if (c.IsDestroyed()) return;
    c.StopAllRoutines();
    Disable(c);
    // OnDisable may have destroyed it already.
    if (c.IsDestroyed()) return;
    // Finish acts on Destroyed alone, so a component whose OnCreate never ran gets no OnDestroy.
    c.state_ = c.state_ == LifeState::Attached ? LifeState::Gone : LifeState::Destroyed;
    Scene::TreeChanged();
    // A routine that OnDisable started while the component still looked alive.
    c.StopAllRoutines();
    c.Invalidate();
}

void Lifecycle::Finish(Component& c) {
    if (c.state_ != LifeState::Destroyed) return;
    c.state_ = LifeState::Gone;
    c.OnDestroy();
}

void Lifecycle::Attach(Component& c, SceneObject& object, const ComponentType* type, bool enabled) {
    c.object_ = &object;
    c.type_ = type;
    c.enabled_ = enabled;
    // NoteHooks has to run before this; until then the flag is true and the component counts as a
    // hearer.
    if (c.hearsTriggers_) ++object.triggerHearers_;
    Scene::TreeChanged();
}

// Serves first and later activations: Create does nothing once the component has left Attached,
// and Enable does nothing when it is already enabled or destroyed.
void Lifecycle::Wake(Component& c) {
    Create(c);
    // OnCreate may have switched the object off again, or destroyed the component.
    if (c.enabled_ && c.object_->activeInHierarchy()) Enable(c);
}

void Lifecycle::SetEnabled(Component& c, bool enabled) {
    if (c.enabled_ == enabled || c.IsDestroyed()) return;
    c.enabled_ = enabled;
    SceneObject& o = *c.object_;
    // Here the flag alone changes; Wake reads it when the object is activated.
    if (o.state_ != ObjectState::Live || !o.activeInHierarchy()) return;
    if (enabled)
        Wake(c);
    else
        Disable(c);
}

void Lifecycle::Activate(SceneObject& root) {
    WalkTree(root, [](SceneObject& o) {
        if (o.state_ != ObjectState::Live) return WalkStep::Over;
        // By index: a hook may add components, which reallocates the list.
        for (size_t i = 0; i < o.components_.size(); ++i) {
            // Asked before each component, as the hooks of the one before may have switched the
            // object off.
            if (!o.activeInHierarchy()) return WalkStep::Over;
            Wake(*o.components_[i]);
        }
        return o.activeInHierarchy() ? WalkStep::Into : WalkStep::Over;
    });
}

void Lifecycle::Deactivate(SceneObject& root) {
    WalkTree(root, [&root](SceneObject& o) {
        // Below the root, an object switched off itself was already inactive along with its
        // subtree.
        if (&o != &root && (!o.activeSelf_ || o.IsDestroyed())) return WalkStep::Over;
        for (size_t i = 0; i < o.components_.size(); ++i) {
            Component& c = *o.components_[i];
            c.StopAllRoutines();
            Disable(c);
        }
        return WalkStep::Into;
    });
}

void Lifecycle::DestroyTree(SceneObject& root) {
    WalkTree(
        root, [&root](SceneObject& o) { return &o == &root || !o.IsDestroyed() ? WalkStep::Into : WalkStep::Over; },
        [](SceneObject& o) {
            // All components are disabled before any is destroyed, so an OnDisable still finds its
            // siblings alive unless a hook destroyed them.
            for (size_t i = 0; i < o.components_.size(); ++i) {
                Component& c = *o.components_[i];
                c.StopAllRoutines();
                Disable(c);
            }
            o.state_ = ObjectState::Destroyed;
            Scene::TreeChanged();
            // Destroy stops routines and disables once more, which covers a component that a hook
            // above added or enabled again.
            for (size_t i = 0; i < o.components_.size(); ++i) Destroy(*o.components_[i]);
            o.Invalidate();
        });
}

void Lifecycle::MakeLive(SceneObject& root) {
    WalkTree(root, [](SceneObject& o) {
        MakeLiveOne(o);
        return WalkStep::Into;
    });
}

void Lifecycle::MakeLiveOne(SceneObject& o) {
    // Only Pending moves on, so a destroyed object is not revived.
    if (!o.template_ && o.state_ == ObjectState::Pending) o.state_ = ObjectState::Live;
}

void Lifecycle::MakeTemplate(SceneObject& o) {
    o.template_ = true;
    // SetEnabled and Activate act on Live objects only, so a template's components get no hooks
    // from them.
    o.state_ = ObjectState::Pending;
}

}  // namespace engine
