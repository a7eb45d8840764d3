// Colliders joining and leaving the world, and bringing the changed ones up to date: those whose
// transform is on the scene's change signal and those whose shape fields were assigned.
#include <cmath>
#include <cstdio>

#include "CollisionWorldImpl.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/ReadContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine::detail {

void CollisionWorld::Impl::Queue(Body& b) {
    if (b.queued >= 0) return;
    b.queued = int32_t(queue.size());
    queue.push_back(&b);
}

void CollisionWorld::Impl::Unqueue(Body& b) {
    if (b.queued < 0) return;
    queue[size_t(b.queued)] = nullptr;
    b.queued = -1;
}

uint32_t BodyTable::Take(Body& b, uint32_t membership, PairFinder& finder) {
    uint32_t id;
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
    } else {
        id = uint32_t(bodies.size());
        bodies.push_back(nullptr);
        members.emplace_back();
        placed.emplace_back();
        finder.Grow(bodies.size());
    }
    bodies[id] = &b;
    members[id] = {b.collider, b.order, membership, b.joinedAt};
    placed[id] = Placed{};
    return id;
}

void BodyTable::Release(uint32_t id, PairFinder& finder) {
    finder.Touch(id);
    bodies[id] = nullptr;
    placed[id].live = false;
    releasedIds_.push_back(id);
}

void BodyTable::ReuseReleased() {
    freeIds_.insert(freeIds_.end(), releasedIds_.begin(), releasedIds_.end());
    releasedIds_.clear();
}

void BodyTable::Reserve(size_t count) {
    bodies.reserve(count);
    members.reserve(count);
    placed.reserve(count);
    freeIds_.reserve(count);
    releasedIds_.reserve(count);
}

void CollisionWorld::Impl::SyncChanged() {
    TransformChanges::Take(changes, [this](Transform& t) {
        for (Body* b = byTransform.Find(&t); b; b = b->nextOnTransform) Queue(*b);
    });
    for (size_t i = 0; i < queue.size(); ++i) {
        Body* b = queue[i];
        if (!b) continue;
        b->queued = -1;
        Sync(*b);
    }
    queue.clear();
}

void CollisionWorld::Impl::Sync(Body& b) {
    const Transform& t = *b.transform;
    Vec3 p, s;
    Quat r;
    if (!t.parent()) {
        p = t.localPosition();
        r = t.localRotation();
        s = t.localScale();
    } else {
        p = t.position();
        r = t.rotation();
        s = t.lossyScale();
    }
    // Shape fields tell when they are assigned; a collider that only moved keeps its shape.
    const bool reread = b.shapeChanged || !b.placed;
    const ShapeRequest want = reread ? Request(*b.collider, b.kind) : b.shape;
    b.shapeChanged = false;
    const bool turned = !b.placed || r != b.rotation || s != b.scale || want != b.shape;
    if (!turned && p == b.position) return;

    const bool meshChanged = want.mesh != b.shape.mesh;
    if (b.inBullet && meshChanged) {
        // The query tree's leaf belongs to the old shape.
        world.removeCollisionObject(&b.object);
        b.inBullet = false;
    }
    if (meshChanged) BuildMesh(b);
    if (!b.placed || meshChanged || s != b.scale || want.dims != b.shape.dims || want.axis != b.shape.axis)
        ApplyDimensions(b, want, s);
    const btVector3 origin = ToBt(p + r * (s * want.center));
    // Most moves keep the rotation: its basis, built from the same quaternion, stays as it is.
    if (!turned) {
        btTransform moved = b.object.getWorldTransform();
        moved.setOrigin(origin);
        b.object.setWorldTransform(moved);
    } else {
        b.object.setWorldTransform(btTransform(ToBt(r), origin));
    }
    b.placed = true;
    b.position = p;
    b.rotation = r;
    b.scale = s;
    b.shape = want;
    btVector3 lo(0, 0, 0), hi(0, 0, 0);
    if (const btCollisionShape* shape = b.object.getCollisionShape()) {
        shape->getAabb(b.object.getWorldTransform(), lo, hi);
        if (!WithinWorld(lo, hi)) {
            Skip(b, lo, hi);
            return;
        }
    }
    if (b.inBullet) {
        queryTree.setAabb(b.object.getBroadphaseHandle(), lo, hi, &dispatcher);
    } else if (b.object.getCollisionShape()) {
        world.addCollisionObject(&b.object);
        b.inBullet = true;
    }
    // Only its bounds and centre move, unless it was out of the world or its shape changed.
    Place(b, lo, hi, turned || b.outside);
    b.outside = false;
    finder.Touch(b.id);
}

bool WithinWorld(const btVector3& lo, const btVector3& hi) {
    const Scene* scene = Scene::CurrentOrNull();
    const float limit = scene ? scene->worldLimit() : 1e6f;
    for (int i = 0; i < 3; ++i)
        if (!(std::abs(lo[i]) <= limit && std::abs(hi[i]) <= limit)) return false;
    return true;
}

void CollisionWorld::Impl::Skip(Body& b, const btVector3& lo, const btVector3& hi) {
    if (b.inBullet) {
        world.removeCollisionObject(&b.object);
        b.inBullet = false;
    }
    table.placed[b.id].live = false;
    finder.Touch(b.id);
    b.outside = true;
    if (b.outsideLogged) return;
    b.outsideLogged = true;
    char bounds[160];
    std::snprintf(bounds, sizeof bounds, "(%g, %g, %g) to (%g, %g, %g)", double(lo.x()), double(lo.y()), double(lo.z()),
                  double(hi.x()), double(hi.y()), double(hi.z()));
    Log::Error("collider on '" + Abridged(b.collider->gameObject().Path()) + "' skipped: its bounds " + bounds +
               " reach past the world limit (settings worldLimit)");
}

}  // namespace engine::detail

namespace engine {

void Collider::ShapeChanged() {
    // Outside the world the collider is synced whole when it joins. Its fields are set while it
    // is loaded, cloned or made in code (joined by then), when the world makes room for it on
    // its layer.
    detail::CollisionWorld::Get().Expect(*this);
    if (membership_ != 0) detail::CollisionWorld::Get().ShapeChanged(*this);
}

}  // namespace engine

namespace engine::detail {

void CollisionWorld::Expect(Collider& c) {
    Impl& w = *impl_;
    w.finder.ReserveList(c.gameObject().layer(), c.isTrigger.value(), w.roomFor);
}

void CollisionWorld::ShapeChanged(Collider& c) {
    c.body_->shapeChanged = true;
    impl_->Queue(*c.body_);
}

void CollisionWorld::Add(Collider& c) {
    if (c.membership_ != 0) return;
    Impl& w = *impl_;
    if (!c.body_) {
        c.body_ = w.CreateBody(c);
        c.body_->order = ++w.nextOrder;
        ++w.bodyCount;
    }
    if (++w.nextMembership == 0) ++w.nextMembership;
    c.membership_ = w.nextMembership;
    Body& b = *c.body_;
    b.joinedAt = w.finder.Reports();
    b.id = w.table.Take(b, c.membership_, w.finder);  // after the membership and join time it keeps
    b.placed = false;
    w.byTransform.Add(b);
    ++w.colliders;
    // Bullet sees the collider at the next sync, by which time a collider added at run time has
    // its fields set.
    w.Queue(b);
    w.finder.Touch(b.id);
}

void CollisionWorld::Remove(Collider& c) {
    if (c.membership_ == 0) return;
    Impl& w = *impl_;
    Body& b = *c.body_;
    if (b.inBullet) {
        w.world.removeCollisionObject(&b.object);
        b.inBullet = false;
    }
    w.Unqueue(b);
    w.byTransform.Remove(b);
    w.table.Release(b.id, w.finder);
    --w.colliders;
    c.membership_ = 0;
}

void CollisionWorld::Release(Collider& c) {
    Remove(c);
    if (!c.body_) return;
    delete c.body_;
    c.body_ = nullptr;
    --impl_->bodyCount;
}

}  // namespace engine::detail
