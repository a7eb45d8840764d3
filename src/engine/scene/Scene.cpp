#include "engine/scene/Scene.h"

#include <algorithm>

#include "Lifecycle.h"
#include "engine/core/Assert.h"
#include "engine/scene/TreeWalk.h"

namespace engine {
namespace {
Scene* current_ = nullptr;
uint64_t treeVersion = 0;
// Shared by every scene, so that a stamp never means two different states.
uint64_t lastStamp_ = 0;

struct TreeSize {
    size_t objects = 0;
    int generations = 0;
};

TreeSize Measure(const SceneObject& root) {
    TreeSize size;
    int depth = 0;
    WalkTree(
        root,
        [&](const SceneObject& o) {
            if (&o != &root && o.IsDestroyed()) return WalkStep::Over;
            ++size.objects;
            size.generations = std::max(size.generations, ++depth);
            return WalkStep::Into;
        },
        [&](const SceneObject&) { --depth; });
    return size;
}

constexpr std::string_view kCloneSuffix = "(Clone)";

/// A clone of a clone of ... carries one suffix per generation; cut at the cap, a chain of
/// clones costs memory in its length, not in its length squared.
std::string CloneName(const std::string& source) {
    std::string name = source + std::string(kCloneSuffix);
    if (name.size() > Scene::kMaxCloneName) {
        size_t cut = Scene::kMaxCloneName;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return name;
}

/// Where a clone's tree came from, for messages: a template's path, or the path of the
/// template whose name a chain of clones still carries ("Bullet(Clone)(Clone)", or one cut
/// at the cap in the middle of a suffix).
std::string OriginOf(const Scene& scene, const SceneObject& source) {
    if (source.IsTemplate()) return source.Path();
    const std::string& name = source.name();
    const size_t first = name.find(kCloneSuffix);
    if (first != std::string::npos && first > 0 && scene.FindTemplate(std::string_view(name).substr(0, first))) {
        std::string origin = "template:" + name.substr(0, first);
        if (name.size() >= Scene::kMaxCloneName)
            origin += " (its clones' names are cut at " + std::to_string(Scene::kMaxCloneName) + " characters)";
        return origin;
    }
    return source.Path();
}
}  // namespace

int Scene::DepthOf(const SceneObject& object) {
    int depth = 1;
    for (const Transform* p = object.transform().parent(); p; p = p->parent()) ++depth;
    return depth;
}

void Scene::Fail(SceneLimitError::Kind kind, const std::string& message) {
    if (!fault_) fault_.emplace(kind, message);
    throw SceneLimitError(kind, message);
}

void Scene::CheckReparent(const SceneObject& object, const Transform& parent) {
    const int depth = DepthOf(parent.gameObject()) + Measure(object).generations;
    if (depth > kMaxDepth)
        Fail(SceneLimitError::Kind::Depth, "cannot move '" + object.Path() + "' under '" + parent.gameObject().Path() +
                                               "': the tree would nest " + std::to_string(depth) +
                                               " generations deep, more than " + std::to_string(kMaxDepth));
}

void Scene::CheckClone(const SceneObject& source, const Transform* parent) {
    if (fault_) throw *fault_;
    if (parent && (parent == &source.transform_ || parent->IsChildOf(source.transform_)))
        Fail(SceneLimitError::Kind::OwnSubtree,
             "cannot clone '" + source.Path() + "' into its own subtree ('" + parent->gameObject().Path() + "')");
    const TreeSize size = Measure(source);
    const int depth = (parent ? DepthOf(parent->gameObject()) : 0) + size.generations;
    if (depth > kMaxDepth)
        Fail(SceneLimitError::Kind::Depth,
             "cannot clone '" + source.Path() + "' under '" + parent->gameObject().Path() + "': the tree would nest " +
                 std::to_string(depth) + " generations deep, more than " + std::to_string(kMaxDepth));
    if (objects_.size() + size.objects > objectBudget_)
        Fail(SceneLimitError::Kind::Budget, "the scene's object budget of " + std::to_string(objectBudget_) +
                                                " objects (settings objectBudget) is used up cloning " +
                                                OriginOf(*this, source));
}

Scene::Scene() {
    layerStamps_.fill(++lastStamp_);
    // Destroying a few objects in the middle of a run grows none of the lists that defer it.
    constexpr size_t kDeferred = 64;
    pendingDestroy_.reserve(kDeferred);
    flushing_.reserve(kDeferred);
    goneRoots_.reserve(kDeferred);
    MakeCurrent();
}

void Scene::TouchLayer(int layer) {
    if (layer >= 0 && layer < Layers::kCount) layerStamps_[size_t(layer)] = ++lastStamp_;
}

uint64_t Scene::ActivityStamp(LayerMask mask) const {
    uint64_t stamp = 0;
    for (int i = 0; i < Layers::kCount; ++i)
        if (mask.Contains(i)) stamp = std::max(stamp, layerStamps_[size_t(i)]);
    return stamp;
}

Scene::~Scene() {
    Clear();
    if (current_ == this) current_ = nullptr;
    TreeChanged();
}

Scene& Scene::Current() {
    ENGINE_ASSERT(current_ != nullptr, "no scene is running");
    return *current_;
}

Scene* Scene::CurrentOrNull() { return current_; }
void Scene::MakeCurrent() {
    current_ = this;
    TreeChanged();
}

uint64_t Scene::TreeVersion() { return treeVersion; }
void Scene::TreeChanged() { ++treeVersion; }

SceneObject& Scene::CreateObject(std::string name, Transform* parent) { return MakeObject(std::move(name), parent, 1); }

SceneObject& Scene::MakeObject(std::string name, Transform* parent, size_t componentRoom) {
    // A child of a destroyed object would be freed with it while the scene still listed it.
    ENGINE_ASSERT(!parent || !parent->gameObject().IsDestroyed(),
                  "cannot create '" + name + "' under destroyed '" + (parent ? parent->gameObject().name() : "") + "'");
    if (fault_) throw *fault_;
    if (objects_.size() >= objectBudget_)
        Fail(SceneLimitError::Kind::Budget, "the scene's object budget of " + std::to_string(objectBudget_) +
                                                " objects (settings objectBudget) is used up creating '" + name + "'");
    if (parent && DepthOf(parent->gameObject()) >= kMaxDepth)
        Fail(SceneLimitError::Kind::Depth, "cannot create '" + name + "' under '" + parent->gameObject().Path() +
                                               "': more than " + std::to_string(kMaxDepth) + " generations deep");
    auto owned = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name), nextId_++, componentRoom));
    FramePool::Instance().KeepSpare();
    SceneObject& object = *owned;
    objects_.push_back(std::move(owned));
    TreeChanged();
    if (parent) {
        object.template_ = parent->gameObject().template_;
        object.transform_.parent_ = parent;
        parent->children_.push_back(&object.transform_);
    } else {
        AddRoot(object);
    }
    if (batchDepth_ > 0) {
        batch_.push_back(&object);
    } else if (!object.template_) {
        Lifecycle::MakeLiveOne(object);
        if (object.activeInHierarchy()) Lifecycle::Activate(object);
    }
    return object;
}

void Scene::BeginBatch() { ++batchDepth_; }

void Scene::EndBatch() {
    ENGINE_ASSERT(batchDepth_ > 0, "EndBatch without BeginBatch");
    if (--batchDepth_ > 0) return;
    std::vector<SceneObject*> batch;
    batch.swap(batch_);
    // Activation walks each subtree itself, so it starts only from objects whose parent is not
    // part of the batch (still pending here), in creation order.
    batchStarts_.clear();
    for (SceneObject* o : batch) {
        const Transform* p = o->transform_.parent();
        if (!o->template_ && (!p || p->gameObject().state_ != ObjectState::Pending)) batchStarts_.push_back(o);
    }
    for (SceneObject* o : batch) Lifecycle::MakeLiveOne(*o);
    for (size_t i = 0; i < batchStarts_.size(); ++i) {
        SceneObject& o = *batchStarts_[i];
        if (o.activeInHierarchy()) Lifecycle::Activate(o);
    }
    batchStarts_.clear();
}

void Scene::EndBatchWithoutHooks() {
    batchDepth_ = 0;
    batch_.clear();
}

void Scene::MarkTemplate(SceneObject& root) {
    TreeChanged();
    if (!root.transform_.parent_) {
        RemoveRoot(root);
        templates_.push_back(&root);
    }
    WalkTree(root, [this](SceneObject& o) {
        Lifecycle::MakeTemplate(o);
        for (auto& c : o.components_) Untrack(*c);
        return WalkStep::Into;
    });
}

uint64_t Scene::AdoptBatch(Scene& built) {
    ENGINE_ASSERT(batchDepth_ > 0, "AdoptBatch outside a batch");
    ENGINE_ASSERT(built.batchDepth_ == 0 && built.startQueue_.empty() && built.pendingDestroy_.empty(),
                  "AdoptBatch takes a scene whose objects ran no hook");
    ENGINE_ASSERT(built.CreatedCount() == built.objects_.size(), "AdoptBatch takes a scene that destroyed nothing");
    // A fresh scene numbers from 1; its objects take the ids a load here would have given them.
    const uint64_t offset = nextId_ - 1;
    objects_.reserve(objects_.size() + built.objects_.size());
    for (std::unique_ptr<SceneObject>& o : built.objects_) {
        o->scene_ = this;
        o->id_ += offset;
        batch_.push_back(o.get());
        objects_.push_back(std::move(o));
    }
    nextId_ += built.nextId_ - 1;
    roots_.insert(roots_.end(), built.roots_.begin(), built.roots_.end());
    templates_.insert(templates_.end(), built.templates_.begin(), built.templates_.end());
    for (Component* c : built.components_) Track(*c);
    // Layer moves made while they were built counted in the other scene's stamps.
    for (int layer = 0; layer < Layers::kCount; ++layer) TouchLayer(layer);
    built.objects_.clear();
    built.roots_.clear();
    built.templates_.clear();
    built.components_.clear();
    built.updaters_.clear();
    for (ComponentList& l : built.lists_) l.items.clear();
    TreeChanged();
    return offset;
}

ComponentList& Scene::ListOf(std::type_index type, ComponentList::Match matches) {
    for (ComponentList& l : lists_)
        if (l.type == type) return l;
    ComponentList& list = lists_.emplace_back(ComponentList{type, matches, {}});
    for (Component* c : components_)
        if (!c->IsDestroyed() && matches(*c)) list.items.push_back(c);
    return list;
}

void Scene::Track(Component& c) {
    components_.push_back(&c);
    if (c.HasUpdate()) updaters_.push_back(&c);
    for (ComponentList& l : lists_)
        if (l.matches(c)) l.items.push_back(&c);
}

void Scene::Untrack(Component& c) {
    std::erase(components_, &c);
    if (c.HasUpdate()) std::erase(updaters_, &c);
    for (ComponentList& l : lists_) std::erase(l.items, &c);
}

void Scene::AddRoot(SceneObject& object) { roots_.push_back(&object); }

void Scene::RemoveRoot(SceneObject& object) { std::erase(roots_, &object); }

SceneObject& Scene::CopyTree(const SceneObject& source, Transform* parent, CloneScratch& scratch) {
    const bool batching = batchDepth_ > 0;
    ++batchDepth_;  // hooks wait until the whole tree and its fields exist
    SceneObject* root = nullptr;
    // The copy of the object whose children are being copied: parents come before their children.
    std::vector<Transform*>& under = scratch.parents;
    WalkTree(
        source,
        [&](const SceneObject& from) {
            if (&from != &source && from.IsDestroyed()) return WalkStep::Over;
            SceneObject& copy =
                root ? MakeObject(from.name(), under.back(), from.components_.size()) : MakeCloneRoot(from, parent);
            if (!batching) batch_.pop_back();  // the caller brings it to life, not EndBatch
            if (!root) root = &copy;
            under.push_back(&copy.transform_);
            copy.tag_ = from.tag_;
            copy.layer_ = from.layer_;
            copy.activeSelf_ = from.activeSelf_;
            copy.ForgetChildrenChain();
            copy.transform_.localPosition_ = from.transform_.localPosition_;
            copy.transform_.localRotation_ = from.transform_.localRotation_;
            copy.transform_.localScale_ = from.transform_.localScale_;
            copy.transform_.InvalidateWorld();
            scratch.map.Add(&from, &copy);
            scratch.map.Add(&from.transform_, &copy.transform_);
            for (size_t i = 1; i < from.components_.size(); ++i) {
                const Component& original = *from.components_[i];
                if (original.IsDestroyed()) continue;
                ENGINE_ASSERT(original.Type() != nullptr,
                              "cannot clone '" + from.name() + "': a component type was never registered");
                auto created = original.Type()->Create();
                Component& to = *created;
                Lifecycle::Attach(to, copy, original.Type(), original.enabled());
                copy.components_.emplace_back(created.release());
                if (!copy.template_) Track(to);
                scratch.map.Add(&original, &to);
                scratch.pairs.emplace_back(&original, &to);
            }
            return WalkStep::Into;
        },
        [&](const SceneObject&) { under.pop_back(); });
    --batchDepth_;
    return *root;
}

SceneObject& Scene::MakeCloneRoot(const SceneObject& source, Transform* parent) {
    const size_t room = source.components_.size();
    // A name at the cap is its clone's name too: the chain shares it from then on.
    if (source.name().size() == kMaxCloneName) {
        std::shared_ptr<const std::string> name = source.sharedName_;
        if (!name) name = std::make_shared<const std::string>(source.name());
        SceneObject& copy = MakeObject(std::string(), parent, room);
        copy.sharedName_ = std::move(name);
        return copy;
    }
    std::string name = CloneName(source.name());
    if (name.size() < kMaxCloneName) return MakeObject(std::move(name), parent, room);
    SceneObject& copy = MakeObject(std::string(), parent, room);
    copy.sharedName_ = std::make_shared<const std::string>(std::move(name));
    return copy;
}

void Scene::ReleaseScratch(CloneScratch& scratch) {
    scratch.map.Clear();
    scratch.pairs.clear();
    scratch.parents.clear();
    if (&scratch == &cloneScratch_) cloning_ = false;
}

SceneObject& Scene::CloneInto(const SceneObject& source, Transform* parent, const std::pair<Vec3, Quat>* world) {
    CheckClone(source, parent);
    // Fields are copied before any hook runs, so clones never nest here and the scene's scratch
    // serves them all; one made while it is in use (never, today) gets its own.
    CloneScratch own;
    CloneScratch& scratch = cloning_ ? own : cloneScratch_;
    cloning_ = true;
    struct Lease {  // gives the scratch back however the copy ends
        Scene& scene;
        CloneScratch& scratch;
        ~Lease() { scene.ReleaseScratch(scratch); }
    } lease{*this, scratch};
    SceneObject& copy = CopyTree(source, parent, scratch);
    if (world) {
        copy.transform_.SetPosition(world->first);
        copy.transform_.SetRotation(world->second);
    }
    for (auto& [from, to] : scratch.pairs) from->Type()->CopyFields(*to, *from, scratch.map);
    // The hooks below may clone again.
    ReleaseScratch(scratch);
    if (!copy.template_ && batchDepth_ == 0) {
        Lifecycle::MakeLive(copy);
        if (copy.activeInHierarchy()) Lifecycle::Activate(copy);
    }
    return copy;
}

SceneObject& Scene::Clone(const SceneObject& source, Transform* parent, bool keepWorld) {
    if (!keepWorld) return source.scene_->CloneInto(source, parent, nullptr);
    const std::pair<Vec3, Quat> world(source.transform_.position(), source.transform_.rotation());
    return source.scene_->CloneInto(source, parent, &world);
}

SceneObject& Scene::Clone(const SceneObject& source, Vec3 position, Quat rotation, Transform* parent) {
    const std::pair<Vec3, Quat> world(position, rotation);
    return source.scene_->CloneInto(source, parent, &world);
}

void Scene::Destroy(SceneObject& object) {
    if (object.IsDestroyed()) return;
    Lifecycle::DestroyTree(object);
    object.scene_->pendingDestroy_.push_back(&object);
}

void Scene::Destroy(Component& component) {
    SceneObject& object = component.gameObject();
    ENGINE_ASSERT(&component != &object.transform_, "cannot destroy the Transform of '" + object.name() + "'");
    if (component.IsDestroyed()) return;
    Lifecycle::Destroy(component);
    object.scene_->anyDestroyedComponent_ = true;
}

void Scene::RunStarts() {
    // The queue may grow while it runs: objects that an OnStart activates start in this frame.
    // A component queued twice (enabled, disabled, enabled again) starts once.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component& c = *startQueue_[i];
        if (c.IsActiveAndEnabled()) Lifecycle::Start(c);
    }
    startQueue_.clear();
}

void Scene::RunUpdates() {
    // Components created during the walk wait for the next frame, as in creation order.
    const size_t count = updaters_.size();
    // A broken limit ends the run with this frame; what is left would only break it again.
    for (size_t i = 0; i < count && i < updaters_.size() && !fault_; ++i) {
        Component* c = updaters_[i];
        if (c->lifeState() == LifeState::Started && c->IsActiveAndEnabled()) c->OnUpdate();
    }
}

void Scene::FlushDestroyed() {
    if (pendingDestroy_.empty() && !anyDestroyedComponent_) return;
    bool componentsDied = false;
    // OnDestroy may destroy (or create) more objects and components; keep going until nothing new
    // is pending, and free nothing before every hook has run.
    while (!pendingDestroy_.empty() || anyDestroyedComponent_) {
        while (!pendingDestroy_.empty()) {
            flushing_.swap(pendingDestroy_);
            for (SceneObject* root : flushing_) {
                // An object that a hook created under this one while it was being destroyed.
                Lifecycle::DestroyTree(*root);
                WalkTree(*root, [](SceneObject& o) {
                    for (size_t i = 0; i < o.components_.size(); ++i) Lifecycle::Finish(*o.components_[i]);
                    return WalkStep::Into;
                });
                if (Transform* p = root->transform_.parent_) {
                    if (!p->gameObject().IsDestroyed()) std::erase(p->children_, &root->transform_);
                    root->transform_.parent_ = nullptr;
                    root->transform_.InvalidateWorld();
                    root->ForgetChain();
                } else {
                    goneRoots_.push_back(root);
                }
            }
            flushing_.clear();
            // One pass for the whole batch: a cleared scene's roots go at once, not a scan each.
            if (!goneRoots_.empty()) {
                std::sort(goneRoots_.begin(), goneRoots_.end());
                const auto gone = [this](SceneObject* o) {
                    return std::binary_search(goneRoots_.begin(), goneRoots_.end(), o);
                };
                std::erase_if(roots_, gone);
                std::erase_if(templates_, gone);
                goneRoots_.clear();
            }
        }
        if (anyDestroyedComponent_) {
            anyDestroyedComponent_ = false;
            componentsDied = true;
            // By index: OnDestroy may create objects or add components.
            for (size_t i = 0; i < objects_.size(); ++i) {
                SceneObject& o = *objects_[i];
                if (o.IsDestroyed()) continue;
                for (size_t j = 0; j < o.components_.size(); ++j) Lifecycle::Finish(*o.components_[j]);
            }
        }
    }
    const auto dead = [](Component* c) { return c->IsDestroyed(); };
    std::erase_if(components_, dead);
    std::erase_if(updaters_, dead);
    for (ComponentList& l : lists_) std::erase_if(l.items, dead);
    std::erase_if(startQueue_, dead);
    if (componentsDied)
        for (auto& o : objects_)
            if (!o->IsDestroyed())
                std::erase_if(o->components_, [](const ComponentPtr& c) { return c->IsDestroyed(); });
    std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return o->IsDestroyed(); });
    TreeChanged();
}

void Scene::Clear() {
    for (SceneObject* root : std::vector<SceneObject*>(roots_)) Destroy(*root);
    for (SceneObject* root : std::vector<SceneObject*>(templates_)) Destroy(*root);
    FlushDestroyed();
    objects_.clear();
    roots_.clear();
    templates_.clear();
    components_.clear();
    updaters_.clear();
    for (ComponentList& l : lists_) l.items.clear();
    startQueue_.clear();
    batch_.clear();
}

void Scene::CollectObjects(std::vector<SceneObject*>& out) const {
    for (SceneObject* root : roots_)
        WalkTree(*root, [&out](SceneObject& o) {
            out.push_back(&o);
            return WalkStep::Into;
        });
}
SceneObject* Scene::Find(std::string_view path) const {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    const SceneObject* at = nullptr;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        SceneObject* found = nullptr;
        int matches = 0;
        if (!at) {
            for (SceneObject* r : roots_)
                if (r->name() == step && !r->IsDestroyed()) found = r, ++matches;
        } else {
            for (Transform* c : at->transform_.children_)
                if (c->gameObject().name() == step && !c->gameObject().IsDestroyed())
                    found = &c->gameObject(), ++matches;
        }
        if (matches != 1) return nullptr;
        at = found;
    }
    return const_cast<SceneObject*>(at);
}

SceneObject* Scene::FindTemplate(std::string_view name) const {
    for (SceneObject* t : templates_)
        if (t->name() == name && !t->IsDestroyed()) return t;
    return nullptr;
}

}  // namespace engine
