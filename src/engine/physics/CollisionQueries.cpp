// The query tree Bullet searches (still colliders in a balanced tree, movers in a flat list) and
// the casts and overlaps over it.
//
// Index of this file:
// [SECTION] the query tree
// [SECTION] casts and overlaps
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "CollisionWorldImpl.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"

namespace engine::detail {

// [SECTION] the query tree

namespace {

// A collider that moved (or joined) waits in the movers' list until it stood still this many
// report rounds; a new one goes into a tree at the next report.
constexpr uint64_t kSettleRounds = 4;
// The young tree merges into the big one once it holds more than an eighth of it, or this many.
constexpr int kBalanceFrom = 64;
// Bullet's top-down build finishes small subtrees bottom-up, which costs the cube of their size.
constexpr int kBottomUpBelow = 8;

struct ToCallback final : btDbvt::ICollide {
    explicit ToCallback(btBroadphaseAabbCallback& callback) : callback_(callback) {}
    void Process(const btDbvtNode* leaf) override { callback_.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
    btBroadphaseAabbCallback& callback_;
};

}  // namespace

btBroadphaseProxy* QueryTree::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                          void* userPtr, int group, int mask, btDispatcher*) {
    // The proxy lives in its body, so joining allocates nothing.
    QueryProxy& p = BodyOf(static_cast<const btCollisionObject*>(userPtr)).proxy;
    p.m_clientObject = userPtr;
    p.m_collisionFilterGroup = group;
    p.m_collisionFilterMask = mask;
    p.m_aabbMin = aabbMin;
    p.m_aabbMax = aabbMax;
    p.m_uniqueId = 0;
    (void)shapeType;
    // New ones wait in the flat list until the next report settles them into a tree in bulk.
    p.movedAt = 0;
    p.leaf = nullptr;
    AddMover(p);
    return &p;
}

void QueryTree::AddMover(QueryProxy& p) {
    p.mover = int32_t(movers_.size());
    movers_.push_back({p.m_aabbMin, p.m_aabbMax, &p});
}

void QueryTree::DropMover(QueryProxy& p) {
    const size_t slot = size_t(p.mover);
    movers_[slot] = movers_.back();
    movers_[slot].proxy->mover = int32_t(slot);
    movers_.pop_back();
    p.mover = -1;
}

void QueryTree::RemoveLeaf(QueryProxy& p) {
    (p.young ? young_ : tree_).remove(p.leaf);
    p.leaf = nullptr;
}

void QueryTree::destroyProxy(btBroadphaseProxy* proxy, btDispatcher*) {
    auto& p = static_cast<QueryProxy&>(*proxy);
    if (p.mover >= 0)
        DropMover(p);
    else if (p.leaf)
        RemoveLeaf(p);
}

void QueryTree::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax, btDispatcher*) {
    auto& p = static_cast<QueryProxy&>(*proxy);
    p.m_aabbMin = aabbMin;
    p.m_aabbMax = aabbMax;
    p.movedAt = round_;
    if (p.mover >= 0) {
        Mover& m = movers_[size_t(p.mover)];
        m.lo = aabbMin;
        m.hi = aabbMax;
        return;
    }
    // Out of the tree until it has stood still a while: one moving every frame would otherwise
    // cost a tree update a frame, more than testing it in each query.
    RemoveLeaf(p);
    AddMover(p);
}

void QueryTree::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const {
    aabbMin = proxy->m_aabbMin;
    aabbMax = proxy->m_aabbMax;
}

void QueryTree::InsertScrambled(btDbvt& tree, std::vector<QueryProxy*>& proxies, bool young) {
    // Leaves inserted one by one in the order of the track make a chain of the tree, and each
    // insertion then walks all of it; a stride through the list spreads them out.
    const size_t n = proxies.size();
    size_t stride = std::max<size_t>(1, size_t(double(n) * 0.618));
    while (std::gcd(stride, n) != 1) ++stride;
    for (size_t i = 0, at = 0; i < n; ++i, at = (at + stride) % n) {
        QueryProxy& p = *proxies[at];
        p.leaf = tree.insert(btDbvtVolume::FromMM(p.m_aabbMin, p.m_aabbMax), &p);
        p.young = young;
    }
}

void QueryTree::SettleMovers() {
    settled_.clear();
    for (size_t i = 0; i < movers_.size();) {
        QueryProxy& p = *movers_[i].proxy;
        if (p.movedAt != 0 && p.movedAt + kSettleRounds > round_) {
            ++i;
            continue;
        }
        DropMover(p);
        settled_.push_back(&p);
    }
    if (settled_.empty()) return;
    InsertScrambled(young_, settled_, true);
    youngFresh_ += settled_.size();
}

void QueryTree::Prepare() {
    if (young_.m_leaves > std::max(kBalanceFrom, tree_.m_leaves / 8)) {
        struct Collect final : btDbvt::ICollide {
            explicit Collect(std::vector<QueryProxy*>& out) : out_(out) {}
            void Process(const btDbvtNode* leaf) override { out_.push_back(static_cast<QueryProxy*>(leaf->data)); }
            std::vector<QueryProxy*>& out_;
        } collect(settled_);
        settled_.clear();
        btDbvt::enumLeaves(young_.m_root, collect);
        young_.clear();
        young_.m_leaves = 0;  // clear() frees the nodes but leaves the count
        InsertScrambled(tree_, settled_, false);
        tree_.optimizeTopDown(kBottomUpBelow);
        youngFresh_ = 0;
    } else if (youngFresh_ >= std::max<size_t>(8, size_t(young_.m_leaves) / 4)) {
        young_.optimizeTopDown(kBottomUpBelow);
        youngFresh_ = 0;
    }
}

void QueryTree::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                        const btVector3& aabbMin, const btVector3& aabbMax) {
    ToCallback toCallback(callback);
    for (const btDbvt* t : {&tree_, &young_})
        t->rayTestInternal(t->m_root, rayFrom, rayTo, callback.m_rayDirectionInverse, callback.m_signs,
                           callback.m_lambda_max, aabbMin, aabbMax, stack_, toCallback);
    for (size_t i = 0; i < movers_.size(); ++i) {
        const Mover& m = movers_[i];
        const btVector3 bounds[2] = {m.lo - aabbMax, m.hi - aabbMin};
        btScalar at;
        if (btRayAabb2(rayFrom, callback.m_rayDirectionInverse, callback.m_signs, bounds, at, 0, callback.m_lambda_max))
            callback.process(m.proxy);
    }
}

void QueryTree::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) {
    ToCallback toCallback(callback);
    const btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
    for (const btDbvt* t : {&tree_, &young_}) t->collideTVNoStackAlloc(t->m_root, volume, stack_, toCallback);
    for (size_t i = 0; i < movers_.size(); ++i) {
        const Mover& m = movers_[i];
        if (TestAabbAgainstAabb2(m.lo, m.hi, aabbMin, aabbMax)) callback.process(m.proxy);
    }
}

void QueryTree::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    aabbMin = btVector3(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
    aabbMax = btVector3(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
}

// [SECTION] casts and overlaps

namespace {

bool Normalized(Vec3 v, Vec3& out) {
    const float length = glm::length(v);
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    out = v / length;
    return true;
}

/// A query reaching past the world limit finds nothing there (no collider is kept there) and
/// would hand Bullet's trees bounds they cannot compute with.
bool SweepWithinWorld(Vec3 from, Vec3 to, float radius) {
    const Vec3 reach(radius);
    return WithinWorld(ToBt(glm::min(from, to) - reach), ToBt(glm::max(from, to) + reach));
}

bool InMask(const Body& b, LayerMask mask) { return mask.Contains(b.collider->gameObject().layer()); }

/// Whether a point lies inside (or on) a body's solid; mesh colliders have no inside.
bool Contains(const Body& b, Vec3 point) {
    const btVector3 p = b.object.getWorldTransform().invXform(ToBt(point));
    switch (b.kind) {
        case Collider::Kind::Box:
            return std::abs(p.x()) <= b.halfExtents.x() && std::abs(p.y()) <= b.halfExtents.y() &&
                   std::abs(p.z()) <= b.halfExtents.z();
        case Collider::Kind::Sphere:
            return p.length2() <= b.radius * b.radius;
        case Collider::Kind::Capsule: {
            const int axis = b.axis;
            btVector3 offset = p;
            offset[axis] -= btClamped(p[axis], -b.halfHeight, b.halfHeight);
            return offset.length2() <= b.radius * b.radius;
        }
        case Collider::Kind::Mesh:
            return false;
    }
    return false;
}

/// Bodies touching a probe that is never added to the world; marks each once per query.
class ProbeCallback final : public btCollisionWorld::ContactResultCallback {
public:
    ProbeCallback(const btCollisionObject& probe, LayerMask mask, uint64_t stamp,
                  std::vector<std::pair<uint32_t, Collider*>>* found)
        : probe_(probe), mask_(mask), stamp_(stamp), found_(found) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override { return InMask(BodyOf(proxy), mask_); }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        if (point.getDistance() > kTouching) return 0;
        const btCollisionObject* other =
            a->getCollisionObject() == &probe_ ? b->getCollisionObject() : a->getCollisionObject();
        Body& body = BodyOf(other);
        if (body.stamp != stamp_) {
            body.stamp = stamp_;
            if (found_) found_->emplace_back(body.order, body.collider);
        }
        return 0;
    }

private:
    const btCollisionObject& probe_;
    LayerMask mask_;
    uint64_t stamp_;
    std::vector<std::pair<uint32_t, Collider*>>* found_;
};

// Bullet reports a hit only when it is strictly nearer than the best so far, and which of two
// equally near colliders it meets first depends on its tree. Both callbacks keep the bar just
// above the best hit, so that ties still arrive, and settle them by join order.
btScalar JustAbove(btScalar fraction) { return std::nextafter(fraction, btScalar(2)); }

bool Better(const Body& candidate, btScalar fraction, const Body* best, btScalar bestFraction) {
    return !best || fraction < bestFraction || (fraction == bestFraction && candidate.order < best->order);
}

class SweepCallback final : public btCollisionWorld::ConvexResultCallback {
public:
    SweepCallback(LayerMask mask, uint64_t excluded) : mask_(mask), excluded_(excluded) {
        m_closestHitFraction = JustAbove(1);
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Body& b = BodyOf(proxy);
        return b.stamp != excluded_ && InMask(b, mask_);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const Body& b = BodyOf(r.m_hitCollisionObject);
        if (Better(b, r.m_hitFraction, best, fraction)) {
            best = &b;
            fraction = r.m_hitFraction;
            point = r.m_hitPointLocal;
            normal = normalInWorldSpace ? r.m_hitNormalLocal
                                        : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            m_closestHitFraction = JustAbove(fraction);
        }
        return m_closestHitFraction;
    }

    const Body* best = nullptr;
    btScalar fraction = 0;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 0, 0};

private:
    LayerMask mask_;
    uint64_t excluded_;
};

class RayCallback final : public btCollisionWorld::RayResultCallback {
public:
    RayCallback(LayerMask mask, Vec3 origin) : mask_(mask), origin_(origin) {
        m_closestHitFraction = JustAbove(1);
        // One-sided triangles. (Bullet's GJK ray cast never hits a box without margin, so convex
        // shapes keep the default sub-simplex cast.)
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // Bullet's ray cast happens to pass out of a convex shape it starts in; the check makes
        // that the contract instead of a property of one cast algorithm.
        const Body& b = BodyOf(proxy);
        return InMask(b, mask_) && !Contains(b, origin_);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const Body& b = BodyOf(r.m_collisionObject);
        if (Better(b, r.m_hitFraction, best, fraction)) {
            best = &b;
            fraction = r.m_hitFraction;
            triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            normal = normalInWorldSpace ? r.m_hitNormalLocal
                                        : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            m_collisionObject = r.m_collisionObject;
            m_closestHitFraction = JustAbove(fraction);
        }
        return m_closestHitFraction;
    }

    const Body* best = nullptr;
    btScalar fraction = 0;
    int triangle = -1;
    btVector3 normal{0, 0, 0};

private:
    LayerMask mask_;
    Vec3 origin_;
};

/// Unit normal facing back along `direction` (Bullet's sign depends on which shape it cast).
Vec3 FacingNormal(const btVector3& normal, Vec3 direction) {
    Vec3 n;
    if (!Normalized(FromBt(normal), n)) return -direction;
    return glm::dot(n, direction) > 0.0f ? -n : n;
}

/// The hit triangle's texture coordinate and normal at `point` (world space).
void DescribeTriangleHit(const Body& b, int triangle, Vec3 point, Vec3 direction, RaycastHit& hit) {
    const MeshData& mesh = *b.meshData;
    const size_t first = size_t(triangle) * 3;
    if (triangle < 0 || first + 2 >= mesh.indices.size()) return;
    const uint32_t ia = mesh.indices[first], ib = mesh.indices[first + 1], ic = mesh.indices[first + 2];
    const Vec3 a = mesh.positions[ia], ab = mesh.positions[ib] - a, ac = mesh.positions[ic] - a;
    // Barycentric weights are kept by affine maps, so they are found in the mesh's own space.
    const btTransform& placed = b.object.getWorldTransform();
    const Vec3 scale = ClampedScale(b.scale);
    const Vec3 ap = FromBt(placed.invXform(ToBt(point))) / scale - a;
    const float d00 = glm::dot(ab, ab), d01 = glm::dot(ab, ac), d11 = glm::dot(ac, ac);
    const float d20 = glm::dot(ap, ab), d21 = glm::dot(ap, ac);
    const float denominator = d00 * d11 - d01 * d01;
    if (denominator != 0.0f) {
        // Bullet's hit lies on the triangle only up to rounding: clamp, then renormalise.
        float wb = std::max(0.0f, (d11 * d20 - d01 * d21) / denominator);
        float wc = std::max(0.0f, (d00 * d21 - d01 * d20) / denominator);
        float wa = std::max(0.0f, 1.0f - wb - wc);
        const float sum = wa + wb + wc;
        wa /= sum;
        wb /= sum;
        wc /= sum;
        if (mesh.uvs.size() == mesh.positions.size())
            hit.textureCoord = wa * mesh.uvs[ia] + wb * mesh.uvs[ib] + wc * mesh.uvs[ic];
    }
    // Normals map through the inverse transpose of the scale.
    hit.normal = FacingNormal(placed.getBasis() * ToBt(glm::cross(ab, ac) / scale), direction);
}

}  // namespace

std::optional<RaycastHit> CollisionWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, float distance,
                                                     LayerMask mask) {
    Vec3 dir;
    if (!Normalized(direction, dir) || !(distance > 0.0f) || !(radius >= 0.0f)) return std::nullopt;
    distance = std::min(distance, Physics::kMaxDistance);
    if (!SweepWithinWorld(origin, origin + dir * distance, radius)) return std::nullopt;
    Impl& w = *impl_;
    w.SyncChanged();
    w.queryTree.Prepare();

    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    const btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * distance));
    // Whether a sweep reports what it starts inside depends on its direction; leave those out.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(from);
    const uint64_t stamp = ++w.nextStamp;
    ProbeCallback inside(probe, mask, stamp, nullptr);
    w.world.contactTest(&probe, inside);

    SweepCallback sweep(mask, stamp);
    w.world.convexSweepTest(&sphere, from, to, sweep);
    if (!sweep.best) return std::nullopt;
    RaycastHit hit;
    hit.collider = sweep.best->collider;
    hit.distance = sweep.fraction * distance;
    hit.point = FromBt(sweep.point);
    hit.normal = FacingNormal(sweep.normal, dir);
    return hit;
}

std::optional<RaycastHit> CollisionWorld::Raycast(Vec3 origin, Vec3 direction, float distance, LayerMask mask) {
    Vec3 dir;
    if (!Normalized(direction, dir) || !(distance > 0.0f)) return std::nullopt;
    distance = std::min(distance, Physics::kMaxDistance);
    if (!SweepWithinWorld(origin, origin + dir * distance, 0.0f)) return std::nullopt;
    Impl& w = *impl_;
    w.SyncChanged();
    w.queryTree.Prepare();

    RayCallback ray(mask, origin);
    w.world.rayTest(ToBt(origin), ToBt(origin + dir * distance), ray);
    if (!ray.best) return std::nullopt;
    RaycastHit hit;
    hit.collider = ray.best->collider;
    hit.distance = ray.fraction * distance;
    hit.point = origin + dir * hit.distance;
    hit.normal = FacingNormal(ray.normal, dir);
    if (ray.best->kind == Collider::Kind::Mesh) DescribeTriangleHit(*ray.best, ray.triangle, hit.point, dir, hit);
    return hit;
}

size_t CollisionWorld::OverlapBox(Vec3 center, Vec3 halfExtents, LayerMask mask, std::vector<Collider*>& results) {
    results.clear();
    const Vec3 half = glm::abs(halfExtents);
    if (!SweepWithinWorld(center, center, std::max({half.x, half.y, half.z}))) return 0;
    Impl& w = *impl_;
    w.SyncChanged();
    w.queryTree.Prepare();

    btBoxShape box(ToBt(glm::abs(halfExtents)));
    box.setMargin(0);
    btCollisionObject probe;
    probe.setCollisionShape(&box);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    w.overlapFound.clear();
    ProbeCallback overlap(probe, mask, ++w.nextStamp, &w.overlapFound);
    w.world.contactTest(&probe, overlap);
    std::sort(w.overlapFound.begin(), w.overlapFound.end());
    for (const auto& [order, collider] : w.overlapFound) results.push_back(collider);
    return results.size();
}

}  // namespace engine::detail
