#include "engine/scene/Scene.h"

#include <algorithm>

#include "engine/core/Assert.h"

namespace engine {
namespace {
Scene* current_ = nullptr;
}

Scene::Scene() { current_ = this; }

Scene::~Scene() {
    Clear();
    if (current_ == this) current_ = nullptr;
}

Scene& Scene::Current() {
    ENGINE_ASSERT(current_ != nullptr, "no scene is running");
    return *current_;
}

Scene* Scene::CurrentOrNull() { return current_; }
void Scene::MakeCurrent() { current_ = this; }

SceneObject& Scene::CreateObject(std::string name, Transform* parent) {
    // A child of a destroyed object would be freed with it while the scene still listed it.
    ENGINE_ASSERT(!parent || !parent->gameObject().destroyed_,
                  "cannot create '" + name + "' under destroyed '" + (parent ? parent->gameObject().name_ : "") + "'");
    auto owned = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name), nextId_++));
    SceneObject& object = *owned;
    // Transforms have no frame hooks: keeping them out of the update list saves a call per object.
    objects_.push_back(std::move(owned));
    if (parent) {
        object.template_ = parent->gameObject().template_;
        object.transform_->parent_ = parent;
        parent->children_.push_back(object.transform_);
    } else {
        roots_.push_back(&object);
    }
    if (batchDepth_ > 0) {
        batch_.push_back(&object);
    } else {
        object.live_ = !object.template_;
        if (object.live_ && object.activeInHierarchy()) object.Activate(true);
    }
    return object;
}

void Scene::BeginBatch() { ++batchDepth_; }

void Scene::EndBatch() {
    ENGINE_ASSERT(batchDepth_ > 0, "EndBatch without BeginBatch");
    if (--batchDepth_ > 0) return;
    std::vector<SceneObject*> batch;
    batch.swap(batch_);
    for (SceneObject* o : batch)
        if (!o->template_) o->live_ = true;
    // Creation order; Activate walks children itself, so only start from objects whose parent
    // is outside the batch or inactive.
    for (SceneObject* o : batch) {
        if (o->template_ || o->destroyed_ || !o->activeInHierarchy()) continue;
        const Transform* p = o->transform_->parent();
        const bool parentInBatch = p && std::find(batch.begin(), batch.end(), &p->gameObject()) != batch.end();
        if (!parentInBatch) o->Activate(true);
    }
}

void Scene::EndBatchWithoutHooks() {
    batchDepth_ = 0;
    batch_.clear();
}

void Scene::MarkTemplate(SceneObject& root) {
    if (!root.transform_->parent_) {
        RemoveRoot(root);
        templates_.push_back(&root);
    }
    std::vector<SceneObject*> tree;
    struct Walk {
        static void Run(SceneObject& o, std::vector<SceneObject*>& out) {
            out.push_back(&o);
            for (Transform* c : o.transform_->children_) Run(c->gameObject(), out);
        }
    };
    Walk::Run(root, tree);
    for (SceneObject* o : tree) {
        o->template_ = true;
        o->live_ = false;
        for (auto& c : o->components_) Untrack(*c);
    }
}

ComponentList& Scene::ListOf(std::type_index type, ComponentList::Match matches) {
    for (ComponentList& l : lists_)
        if (l.type == type) return l;
    ComponentList& list = lists_.emplace_back(ComponentList{type, matches, {}});
    for (Component* c : components_)
        if (!c->destroyed_ && matches(*c)) list.items.push_back(c);
    return list;
}

void Scene::Track(Component& c) {
    components_.push_back(&c);
    for (ComponentList& l : lists_)
        if (l.matches(c)) l.items.push_back(&c);
}

void Scene::Untrack(Component& c) {
    std::erase(components_, &c);
    for (ComponentList& l : lists_) std::erase(l.items, &c);
}

void Scene::RemoveRoot(SceneObject& object) { std::erase(roots_, &object); }

void Scene::QueueStart(Component& c) {
    if (c.startQueued_ || c.started_) return;
    c.startQueued_ = true;
    startQueue_.push_back(&c);
}

SceneObject& Scene::CloneTree(const SceneObject& source, Transform* parent, CloneMap& map,
                              std::vector<std::pair<const Component*, Component*>>& pairs) {
    const bool batching = batchDepth_ > 0;
    ++batchDepth_;  // hooks wait until the whole tree and its fields exist
    SceneObject& copy = CreateObject(source.name_, parent);
    --batchDepth_;
    if (!batching) batch_.pop_back();
    copy.template_ = parent ? parent->gameObject().template_ : false;
    copy.tag_ = source.tag_;
    copy.layer_ = source.layer_;
    copy.activeSelf_ = source.activeSelf_;
    copy.transform_->localPosition_ = source.transform_->localPosition_;
    copy.transform_->localRotation_ = source.transform_->localRotation_;
    copy.transform_->localScale_ = source.transform_->localScale_;
    map.Add(&source, &copy);
    map.Add(source.transform_, copy.transform_);
    for (size_t i = 1; i < source.components_.size(); ++i) {
        const Component& from = *source.components_[i];
        if (from.destroyed_) continue;
        ENGINE_ASSERT(from.type_ != nullptr,
                      "cannot clone '" + source.name_ + "': a component type was never registered");
        auto created = from.type_->Create();
        Component& to = *created;
        to.object_ = &copy;
        to.type_ = from.type_;
        to.enabled_ = from.enabled_;
        copy.components_.push_back(std::move(created));
        if (!copy.template_) Track(to);
        map.Add(&from, &to);
        pairs.emplace_back(&from, &to);
    }
    for (const Transform* child : source.transform_->children_) {
        if (child->gameObject().destroyed_) continue;
        CloneTree(child->gameObject(), copy.transform_, map, pairs);
    }
    return copy;
}

void Scene::StartLife(SceneObject& root) {
    struct Walk {
        static void Run(SceneObject& o) {
            o.live_ = true;
            for (Transform* c : o.transform_->children_) Run(c->gameObject());
        }
    };
    Walk::Run(root);
    if (root.activeInHierarchy()) root.Activate(true);
}

SceneObject& Scene::Clone(const SceneObject& source, Transform* parent, bool keepWorld) {
    Scene& scene = *source.scene_;
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    SceneObject& copy = scene.CloneTree(source, parent, map, pairs);
    copy.name_ = source.name_ + "(Clone)";
    if (keepWorld) {
        copy.transform_->SetPosition(source.transform_->position());
        copy.transform_->SetRotation(source.transform_->rotation());
    }
    for (auto& [from, to] : pairs) from->type_->CopyFields(*to, *from, map);
    if (!copy.template_ && scene.batchDepth_ == 0) scene.StartLife(copy);
    return copy;
}

SceneObject& Scene::Clone(const SceneObject& source, Vec3 position, Quat rotation, Transform* parent) {
    Scene& scene = *source.scene_;
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    SceneObject& copy = scene.CloneTree(source, parent, map, pairs);
    copy.name_ = source.name_ + "(Clone)";
    copy.transform_->SetPosition(position);
    copy.transform_->SetRotation(rotation);
    for (auto& [from, to] : pairs) from->type_->CopyFields(*to, *from, map);
    if (!copy.template_ && scene.batchDepth_ == 0) scene.StartLife(copy);
    return copy;
}

void Scene::DestroyTree(SceneObject& object) {
    const bool wasActive = object.live_ && object.activeInHierarchy();
    // By index: OnDisable may add children or components, which reallocates these lists.
    for (size_t i = 0; i < object.transform_->children_.size(); ++i) {
        SceneObject& child = object.transform_->children_[i]->gameObject();
        if (!child.destroyed_) DestroyTree(child);
    }
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        c.StopAllRoutines();
        if (wasActive && c.enableCalled_) {
            c.enableCalled_ = false;
            c.OnDisable();
        }
    }
    object.destroyed_ = true;
    for (auto& c : object.components_) {
        c->destroyed_ = true;
        // A routine an OnDisable started while the object still looked alive.
        c->StopAllRoutines();
        c->Invalidate();
    }
    object.Invalidate();
}

void Scene::Destroy(SceneObject& object) {
    if (object.destroyed_) return;
    Scene& scene = *object.scene_;
    scene.DestroyTree(object);
    scene.pendingDestroy_.push_back(&object);
}

void Scene::Destroy(Component& component) {
    ENGINE_ASSERT(&component != component.object_->transform_,
                  "cannot destroy the Transform of '" + component.object_->name_ + "'");
    if (component.destroyed_) return;
    component.StopAllRoutines();
    if (component.enableCalled_) {
        component.enableCalled_ = false;
        component.OnDisable();
    }
    component.destroyed_ = true;
    component.StopAllRoutines();
    component.Invalidate();
    component.object_->scene_->anyDestroyedComponent_ = true;
}

void Scene::RunStarts() {
    // The queue may grow while it runs: objects that an OnStart activates start in this frame.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        c->startQueued_ = false;
        if (c->started_ || c->destroyed_ || !c->IsActiveAndEnabled()) continue;
        c->started_ = true;
        c->OnStart();
    }
    startQueue_.clear();
}

void Scene::RunUpdates() {
    const size_t count = components_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        if (c->started_ && c->IsActiveAndEnabled()) c->OnUpdate();
    }
}

void Scene::FlushDestroyed() {
    if (pendingDestroy_.empty() && !anyDestroyedComponent_) return;
    std::vector<SceneObject*> dying;
    bool componentsDied = false;
    // OnDestroy may destroy (or create) more objects and components; keep going until nothing new
    // is pending, and free nothing before every hook has run.
    while (!pendingDestroy_.empty() || anyDestroyedComponent_) {
        while (!pendingDestroy_.empty()) {
            std::vector<SceneObject*> batch;
            batch.swap(pendingDestroy_);
            for (SceneObject* root : batch) {
                struct Walk {
                    static void Run(SceneObject& o, std::vector<SceneObject*>& out) {
                        out.push_back(&o);
                        for (Transform* c : o.transform_->children_) Run(c->gameObject(), out);
                    }
                };
                std::vector<SceneObject*> tree;
                Walk::Run(*root, tree);
                for (SceneObject* o : tree)
                    for (size_t i = 0; i < o->components_.size(); ++i) {
                        Component& c = *o->components_[i];
                        if (c.created_) {
                            c.created_ = false;
                            c.OnDestroy();
                        }
                    }
                if (Transform* p = root->transform_->parent_) {
                    if (!p->gameObject().destroyed_) std::erase(p->children_, root->transform_);
                    root->transform_->parent_ = nullptr;
                } else {
                    RemoveRoot(*root);
                    std::erase(templates_, root);
                }
                dying.insert(dying.end(), tree.begin(), tree.end());
            }
        }
        if (anyDestroyedComponent_) {
            anyDestroyedComponent_ = false;
            componentsDied = true;
            // By index: OnDestroy may create objects or add components.
            for (size_t i = 0; i < objects_.size(); ++i) {
                SceneObject& o = *objects_[i];
                if (o.destroyed_) continue;
                for (size_t j = 0; j < o.components_.size(); ++j) {
                    Component& c = *o.components_[j];
                    if (c.destroyed_ && c.created_) {
                        c.created_ = false;
                        c.OnDestroy();
                    }
                }
            }
        }
    }
    for (SceneObject* o : dying) o->destroyed_ = true;
    std::erase_if(components_, [](Component* c) { return c->destroyed_; });
    for (ComponentList& l : lists_) std::erase_if(l.items, [](Component* c) { return c->destroyed_; });
    std::erase_if(startQueue_, [](Component* c) { return c->destroyed_; });
    if (componentsDied)
        for (auto& o : objects_)
            if (!o->destroyed_)
                std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroyed_; });
    std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return o->destroyed_; });
}

void Scene::Clear() {
    for (SceneObject* root : std::vector<SceneObject*>(roots_)) Destroy(*root);
    for (SceneObject* root : std::vector<SceneObject*>(templates_)) Destroy(*root);
    FlushDestroyed();
    objects_.clear();
    roots_.clear();
    templates_.clear();
    components_.clear();
    for (ComponentList& l : lists_) l.items.clear();
    startQueue_.clear();
    batch_.clear();
}

void Scene::CollectObjects(std::vector<SceneObject*>& out) const {
    struct Walk {
        static void Run(SceneObject& o, std::vector<SceneObject*>& out) {
            out.push_back(&o);
            for (Transform* c : o.transform().children_) Run(c->gameObject(), out);
        }
    };
    for (SceneObject* root : roots_) Walk::Run(*root, out);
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
                if (r->name_ == step && !r->destroyed_) found = r, ++matches;
        } else {
            for (Transform* c : at->transform_->children_)
                if (c->gameObject().name_ == step && !c->gameObject().destroyed_) found = &c->gameObject(), ++matches;
        }
        if (matches != 1) return nullptr;
        at = found;
    }
    return const_cast<SceneObject*>(at);
}

SceneObject* Scene::FindTemplate(std::string_view name) const {
    for (SceneObject* t : templates_)
        if (t->name_ == name && !t->destroyed_) return t;
    return nullptr;
}

}  // namespace engine
