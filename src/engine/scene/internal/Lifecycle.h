// The life cycle of components and objects in one place: one function per edge of LifeState
// (see Component.h), and the three subtree moves built on them (activate, deactivate,
// destroy), each one iterative walk; every write of a component's or an object's state is here.
// Game code and other modules use SetActive, SetEnabled, Scene::Destroy and the frame phases.
#pragma once

#ifndef RUNNER_INSIDE_SCENE
#error "internal to the scene module"
#endif

namespace engine {

class Component;
class ComponentType;
class SceneObject;

class Lifecycle {
public:
    // --- One component, one edge each. A call whose edge does not start at the component's
    // --- state does nothing, so callers need not check first.
    /// Attached -> Created: OnCreate.
    static void Create(Component& c);
    /// Created -> Enabled (its OnStart is queued) or Disabled -> Started: OnEnable.
    static void Enable(Component& c);
    /// Enabled -> Started: OnStart (the start phase calls it).
    static void Start(Component& c);
    /// Enabled -> Created or Started -> Disabled: OnDisable.
    static void Disable(Component& c);
    /// Any live state -> Destroyed (Attached -> Gone): disables first, stops its routines and
    /// makes every Ref to it test false. Its OnDestroy waits for Finish.
    static void Destroy(Component& c);
    /// Destroyed -> Gone: OnDestroy (the end of the frame calls it).
    static void Finish(Component& c);

    /// Joins a new component to `object` before any of its hooks can run.
    static void Attach(Component& c, SceneObject& object, const ComponentType* type, bool enabled);
    /// Brings a component of a live object to what its flag and its object call for: Create when
    /// due, then Enable when it is enabled and its object active in the hierarchy.
    static void Wake(Component& c);
    /// The designer's flag; Enable or Disable when the object is live and active.
    static void SetEnabled(Component& c, bool enabled);

    // --- Whole subtrees. Every hook may switch objects off or on again, so each object's state
    // --- is re-checked before each of its components.
    /// `root`'s subtree became active in the hierarchy: wakes each object's components, then
    /// its children that are active themselves, depth first.
    static void Activate(SceneObject& root);
    /// `root`'s subtree stopped being active: stops routines and disables each component,
    /// parents before children, skipping children that were inactive already.
    static void Deactivate(SceneObject& root);
    /// Destroys `root`'s subtree, children before parents: each object's components are
    /// disabled first (OnDisable sees its siblings alive), then all destroyed with the object.
    static void DestroyTree(SceneObject& root);
    /// Every object of `root`'s subtree takes part in the scene from now on.
    static void MakeLive(SceneObject& root);

    // --- One object. Its hooks are left to the subtree moves above.
    /// Pending -> Live, unless it is a template's.
    static void MakeLiveOne(SceneObject& o);
    /// Any state -> Pending, as part of a template that clones copy from.
    static void MakeTemplate(SceneObject& o);
};

}  // namespace engine
