// The running scene: owns every object, runs the component hooks of a frame, clones and
// destroys. Destruction is deferred to the end of the frame; hooks stop at once.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/scene/ComponentList.h"
#include "engine/scene/SceneObject.h"

namespace engine {

/// A limit of the scene broken while the game runs: the object budget, the depth bound, or a
/// clone into its own subtree. Thrown where it happens, before anything is changed; the scene
/// keeps the first one (Scene::fault()) so that the run ends even when a caller catches it.
class SceneLimitError : public std::runtime_error {
public:
    /// Budget: the game made more objects than the level allows (a run-time failure). Depth and
    /// OwnSubtree come from what the level's data asks for.
    enum class Kind { Budget, Depth, OwnSubtree };
    SceneLimitError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}
    Kind kind;
};

class Scene {
public:
    /// Deepest object tree: a root is generation 1. Walks of a subtree are iterative, but world
    /// placement recurses through the parents and a level file nests two JSON levels a
    /// generation: loading, creating, cloning and re-parenting refuse trees that would go deeper.
    static constexpr int kMaxDepth = 1024;
    /// Objects a scene may hold unless the level's settings say otherwise ("objectBudget").
    static constexpr size_t kDefaultObjectBudget = 100000;
    /// Longest name a clone is given: its source's name and "(Clone)", cut here, so that a chain
    /// of clones of clones keeps names (and memory) bounded however long it runs.
    static constexpr size_t kMaxCloneName = 256;

    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// The scene the frame loop runs; asserts that one exists.
    static Scene& Current();
    static Scene* CurrentOrNull();
    /// Makes this the scene the frame loop runs (a new scene becomes current when it is made;
    /// a level check builds in a scratch scene and gives the running one back with this).
    void MakeCurrent();

    /// A new active object at the root or under `parent` (local placement zero).
    SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
    /// Objects created between Begin and EndBatch get no hooks until EndBatch, which then runs
    /// OnCreate / OnEnable on the active ones in creation order (the level loader uses this).
    void BeginBatch();
    void EndBatch();
    /// Abandons the batch without running any hook (a level that failed to load).
    void EndBatchWithoutHooks();
    /// Marks an object (and its subtree) created in the current batch as a template.
    void MarkTemplate(SceneObject& root);
    /// Moves every object of `built` (a fresh scene whose objects ran no hook, as a level check
    /// leaves it) into this scene's open batch, in creation order, numbered on from this scene's
    /// last id; `built` is left empty. Returns what was added to each moved object's id.
    uint64_t AdoptBatch(Scene& built);

    /// Copies `source`'s tree under `parent` (null = root). keepWorld keeps the source's world
    /// placement, else its local values. An active clone's OnCreate runs before this returns.
    static SceneObject& Clone(const SceneObject& source, Transform* parent = nullptr, bool keepWorld = false);
    /// Copies `source` to a world position and rotation.
    static SceneObject& Clone(const SceneObject& source, Vec3 position, Quat rotation, Transform* parent = nullptr);
    /// Stops the object's hooks and routines now; frees it at the end of the frame.
    static void Destroy(SceneObject& object);
    static void Destroy(Component& component);

    /// "A/B/C" from the root; null when nothing or more than one object matches a step.
    SceneObject* Find(std::string_view path) const;
    SceneObject* FindTemplate(std::string_view name) const;
    const std::vector<SceneObject*>& roots() const { return roots_; }
    const std::vector<SceneObject*>& templates() const { return templates_; }
    /// Every object of the scene in a stable order: roots in order, each depth first.
    void CollectObjects(std::vector<SceneObject*>& out) const;
    size_t ObjectCount() const { return objects_.size(); }
    /// Objects created since the scene was made (loaded, cloned or built in code), never less.
    uint64_t CreatedCount() const { return nextId_ - 1; }

    /// Every component of this scene that is a T (or derives from it), in creation order,
    /// templates left out. The first call for a type builds its list; the scene keeps it up to
    /// date from then on, so steady frames allocate nothing.
    template <class T>
    ComponentRange<T> ComponentsOf(ComponentFilter filter = ComponentFilter::Live) {
        return ComponentRange<T>(&ListOf(typeid(T), &Matches<T>).items, filter);
    }
    /// ComponentsOf in the current scene; empty when no scene runs.
    template <class T>
    static ComponentRange<T> All(ComponentFilter filter = ComponentFilter::Live) {
        Scene* scene = CurrentOrNull();
        return scene ? scene->ComponentsOf<T>(filter) : ComponentRange<T>();
    }

    /// Most objects (templates and those waiting for deferred destruction included); creating
    /// or cloning past it throws SceneLimitError::Kind::Budget.
    size_t objectBudget() const { return objectBudget_; }
    void SetObjectBudget(size_t budget) { objectBudget_ = budget; }
    /// Largest magnitude of a world-space coordinate ("worldLimit" in a level's settings, 1e6 by
    /// default): the loader refuses values past it and the collision world skips bounds past it.
    float worldLimit() const { return worldLimit_; }
    void SetWorldLimit(float limit) { worldLimit_ = limit; }
    /// A number that changes whenever a component on an object of a layer in `mask` may have
    /// started or stopped being active and enabled (an enable or disable edge of its life, its
    /// object moved to or from such a layer). It only grows, and never repeats across scenes:
    /// whoever keeps lists of what is live per layer rebuilds them when it differs.
    uint64_t ActivityStamp(LayerMask mask) const;

    /// Generation of `object` in its tree: 1 for a root.
    static int DepthOf(const SceneObject& object);
    /// Counts up whenever the shape of any scene changes: an object created, re-parented or
    /// destroyed, a component added or destroyed, another scene made current (activation and
    /// enabling do not count). What a module derives from the tree, such as the UI's lists of
    /// elements, holds while this stays the same.
    static uint64_t TreeVersion();
    /// The first limit broken since the scene was made, or null.
    const SceneLimitError* fault() const { return fault_ ? &*fault_ : nullptr; }

    /// Frame phases (the frame loop calls them in order).
    void RunStarts();
    void RunUpdates();
    void FlushDestroyed();
    /// Destroys everything at once (level reload, shutdown).
    void Clear();

private:
    friend class SceneObject;
    friend class Transform;
    friend class Lifecycle;

    template <class T>
    static bool Matches(const Component& c) {
        return engine::IsA<T>(c);
    }
    ComponentList& ListOf(std::type_index type, ComponentList::Match matches);
    static void TreeChanged();
    /// A component of a live (non-template) object joins the update order and the type lists.
    void Track(Component& c);
    void Untrack(Component& c);

    void QueueStart(Component& c) { startQueue_.push_back(&c); }
    void TouchLayer(int layer);
    /// A non-template object without a parent is one of the roots, in the order it became one.
    void AddRoot(SceneObject& object);
    void RemoveRoot(SceneObject& object);
    /// The one clone: copies the tree, places its root at `world` (position, rotation) when
    /// given, copies the fields and, outside a batch, brings the copy to life.
    SceneObject& CloneInto(const SceneObject& source, Transform* parent, const std::pair<Vec3, Quat>* world);
    /// CreateObject with room for `componentRoom` components (the Transform included).
    SceneObject& MakeObject(std::string name, Transform* parent, size_t componentRoom);
    /// Throws SceneLimitError when `source`'s tree cannot be copied under `parent`.
    void CheckClone(const SceneObject& source, const Transform* parent);
    /// Throws SceneLimitError when moving `object`'s tree under `parent` breaks the depth bound.
    void CheckReparent(const SceneObject& object, const Transform& parent);
    [[noreturn]] void Fail(SceneLimitError::Kind kind, const std::string& message);
    /// What a clone works with, kept from one clone to the next.
    struct CloneScratch {
        CloneMap map;
        std::vector<std::pair<const Component*, Component*>> pairs;  // source, copy
        std::vector<Transform*> parents;                             // copies along the walk
    };
    SceneObject& CopyTree(const SceneObject& source, Transform* parent, CloneScratch& scratch);
    /// The root of a clone of `source`'s tree, named after it.
    SceneObject& MakeCloneRoot(const SceneObject& source, Transform* parent);
    void ReleaseScratch(CloneScratch& scratch);

    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> roots_;
    std::vector<SceneObject*> templates_;
    std::vector<Component*> components_;
    // The components of components_ whose type has an OnUpdate, in the same order.
    std::vector<Component*> updaters_;
    // A deque: a range keeps pointing at its list while a hook makes the first list of another type.
    std::deque<ComponentList> lists_;
    std::vector<Component*> startQueue_;
    std::vector<SceneObject*> pendingDestroy_;
    std::vector<SceneObject*> flushing_;   // reused by FlushDestroyed
    std::vector<SceneObject*> goneRoots_;  // reused by FlushDestroyed
    std::vector<SceneObject*> batch_;
    std::vector<SceneObject*> batchStarts_;  // reused by EndBatch
    CloneScratch cloneScratch_;
    bool cloning_ = false;  // cloneScratch_ is in use
    int batchDepth_ = 0;
    uint64_t nextId_ = 1;
    size_t objectBudget_ = kDefaultObjectBudget;
    float worldLimit_ = 1e6f;
    std::optional<SceneLimitError> fault_;
    bool anyDestroyedComponent_ = false;
    std::array<uint64_t, Layers::kCount> layerStamps_{};
};

}  // namespace engine
