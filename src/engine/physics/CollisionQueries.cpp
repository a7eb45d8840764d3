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
#include <cstring>
#include <limits>
#include <numeric>

#include "BulletMemory.h"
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

QueryTree::QueryTree() {
    // The walks' stack starts at 128 entries and doubles past the depth a balanced tree reaches.
    stack_.reserve(256);
}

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
    movers_.push_back(&p);
    for (std::vector<float>& v : moverBounds_) v.push_back(0.0f);
    SetMoverBounds(size_t(p.mover), p.m_aabbMin, p.m_aabbMax);
}

void QueryTree::SetMoverBounds(size_t slot, const btVector3& lo, const btVector3& hi) {
    for (int i = 0; i < 3; ++i) {
        moverBounds_[size_t(i)][slot] = lo[i];
        moverBounds_[size_t(i) + 3][slot] = hi[i];
    }
}

void QueryTree::DropMover(QueryProxy& p) {
    const size_t slot = size_t(p.mover);
    movers_[slot] = movers_.back();
    movers_[slot]->mover = int32_t(slot);
    movers_.pop_back();
    for (std::vector<float>& v : moverBounds_) {
        v[slot] = v.back();
        v.pop_back();
    }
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
        SetMoverBounds(size_t(p.mover), aabbMin, aabbMax);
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
        QueryProxy& p = *movers_[i];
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
        RebuildListLoan loan;
        tree_.optimizeTopDown(kBottomUpBelow);
        youngFresh_ = 0;
    } else if (youngFresh_ >= std::max<size_t>(8, size_t(young_.m_leaves) / 4)) {
        // Leaves that jumped out since count as fresh too: the young tree may hold only a few.
        RebuildListLoan loan;
        young_.optimizeTopDown(kBottomUpBelow);
        youngFresh_ = 0;
    }
}

void QueryTree::Reserve(size_t count) {
    movers_.reserve(count);
    for (std::vector<float>& v : moverBounds_) v.reserve(count);
    moverHits_.reserve(count);
    settled_.reserve(count);
    // A rebuild lists its tree's leaves for a moment, which every collider may be.
    ReserveRebuildList(count * sizeof(btDbvtNode*));
}

void QueryTree::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                        const btVector3& aabbMin, const btVector3& aabbMax) {
    ToCallback toCallback(callback);
    for (const btDbvt* t : {&tree_, &young_})
        t->rayTestInternal(t->m_root, rayFrom, rayTo, callback.m_rayDirectionInverse, callback.m_signs,
                           callback.m_lambda_max, aabbMin, aabbMax, stack_, toCallback);
    // The slab test of btRayAabb2 on each mover's bounds widened by the cast's (the same
    // operations, so the same movers), without branches so that it runs several movers at once.
    const size_t n = movers_.size();
    moverHits_.resize(n);
    const float* lo[3] = {moverBounds_[0].data(), moverBounds_[1].data(), moverBounds_[2].data()};
    const float* hi[3] = {moverBounds_[3].data(), moverBounds_[4].data(), moverBounds_[5].data()};
    const btVector3& inverse = callback.m_rayDirectionInverse;
    const float fx = rayFrom.x(), fy = rayFrom.y(), fz = rayFrom.z();
    const float ix = inverse.x(), iy = inverse.y(), iz = inverse.z();
    const float wlx = aabbMax.x(), wly = aabbMax.y(), wlz = aabbMax.z();
    const float whx = aabbMin.x(), why = aabbMin.y(), whz = aabbMin.z();
    const float reach = callback.m_lambda_max;
    uint8_t* hit = moverHits_.data();
    for (size_t i = 0; i < n; ++i) {
        const float ax = ((lo[0][i] - wlx) - fx) * ix, bx = ((hi[0][i] - whx) - fx) * ix;
        const float ay = ((lo[1][i] - wly) - fy) * iy, by = ((hi[1][i] - why) - fy) * iy;
        const float az = ((lo[2][i] - wlz) - fz) * iz, bz = ((hi[2][i] - whz) - fz) * iz;
        const float enter = std::max(std::max(std::min(ax, bx), std::min(ay, by)), std::min(az, bz));
        const float leave = std::min(std::min(std::max(ax, bx), std::max(ay, by)), std::max(az, bz));
        hit[i] = uint8_t((enter <= leave) & (enter < reach) & (leave > 0.0f));
    }
    ProcessHits(callback);
}

void QueryTree::ProcessHits(btBroadphaseAabbCallback& callback) const {
    // Hits are few: eight flags are passed over at a time.
    const size_t n = movers_.size();
    const uint8_t* hit = moverHits_.data();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, hit + i, sizeof word);
        if (!word) continue;
        for (size_t k = i; k < i + 8; ++k)
            if (hit[k]) callback.process(movers_[k]);
    }
    for (; i < n; ++i)
        if (hit[i]) callback.process(movers_[i]);
}

void QueryTree::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) {
    ToCallback toCallback(callback);
    const btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
    for (const btDbvt* t : {&tree_, &young_}) t->collideTVNoStackAlloc(t->m_root, volume, stack_, toCallback);
    const size_t n = movers_.size();
    moverHits_.resize(n);
    const float* lo[3] = {moverBounds_[0].data(), moverBounds_[1].data(), moverBounds_[2].data()};
    const float* hi[3] = {moverBounds_[3].data(), moverBounds_[4].data(), moverBounds_[5].data()};
    const float qlx = aabbMin.x(), qly = aabbMin.y(), qlz = aabbMin.z();
    const float qhx = aabbMax.x(), qhy = aabbMax.y(), qhz = aabbMax.z();
    uint8_t* hit = moverHits_.data();
    for (size_t i = 0; i < n; ++i)
        hit[i] = uint8_t((lo[0][i] <= qhx) & (hi[0][i] >= qlx) & (lo[1][i] <= qhy) & (hi[1][i] >= qly) &
                         (lo[2][i] <= qhz) & (hi[2][i] >= qlz));
    ProcessHits(callback);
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

/// Hands on every proxy that the broad phase finds on a cast's segment and that lies on the
/// query's layers. Its ray is set up exactly as Bullet's own sweep and ray callbacks set theirs,
/// so that it finds the colliders Bullet's casts would.
class GatherCallback final : public btBroadphaseRayCallback {
public:
    GatherCallback(const btVector3& from, const btVector3& to, bool sweep, LayerMask mask,
                   std::vector<CastCandidate>& out)
        : mask_(mask), out_(out) {
        const btVector3 along = to - from;
        btVector3 dir;
        if (sweep) {
            dir = along.fuzzyZero() ? btVector3(0, 0, 0) : along.normalized();
        } else {
            dir = along;
            dir.normalize();
        }
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(along);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        Body& b = BodyOf(proxy);
        if (InMask(b, mask_)) out_.push_back({0, &b});
        return true;
    }

private:
    LayerMask mask_;
    std::vector<CastCandidate>& out_;
};

/// The least fraction of the segment from `from` to `to` at which it meets the box `lo`-`hi`
/// (0 when it starts inside); the segment is known to meet it.
btScalar SegmentEnters(const btVector3& from, const btVector3& to, const btVector3& lo, const btVector3& hi) {
    btScalar enter = 0;
    for (int i = 0; i < 3; ++i) {
        const btScalar d = to[i] - from[i];
        if (d == btScalar(0)) continue;
        const btScalar a = (lo[i] - from[i]) / d, b = (hi[i] - from[i]) / d;
        enter = std::max(enter, std::min(a, b));
    }
    return enter;
}

/// Collects what a probe's bounds overlap on the query's layers, as Bullet's contact test would
/// meet them.
class OverlapGather final : public btBroadphaseAabbCallback {
public:
    OverlapGather(LayerMask mask, std::vector<Body*>& out) : mask_(mask), out_(out) {}
    bool process(const btBroadphaseProxy* proxy) override {
        Body& b = BodyOf(proxy);
        if (InMask(b, mask_)) out_.push_back(&b);
        return true;
    }

private:
    LayerMask mask_;
    std::vector<Body*>& out_;
};

enum class Verdict : uint8_t { Touch, Apart, Unsure };

/// Two axis-aligned boxes that overlap, or lie apart, by more than Bullet's box test could round
/// either way; only the close calls are left to it. A box overlapping another that deep always
/// yields a contact point at a negative distance there.
Verdict AlignedBoxes(Vec3 centerA, Vec3 halfA, Vec3 centerB, Vec3 halfB) {
    const Vec3 far = glm::max(glm::abs(centerA) + halfA, glm::abs(centerB) + halfB);
    const float margin = 1e-3f + 1e-6f * std::max({far.x, far.y, far.z});
    float least = std::numeric_limits<float>::max();
    for (int i = 0; i < 3; ++i) {
        // How deep they overlap along the axis; negative: how far apart.
        const float overlap = halfA[i] + halfB[i] - std::abs(centerA[i] - centerB[i]);
        least = std::min(least, overlap);
    }
    if (least > margin) return Verdict::Touch;
    if (least < -margin) return Verdict::Apart;
    return Verdict::Unsure;
}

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

void CollisionWorld::Impl::GatherCastCandidates(const btVector3& from, const btVector3& to, const btVector3& shapeLo,
                                                const btVector3& shapeHi, LayerMask mask, bool sweep) {
    castCandidates.clear();
    GatherCallback gather(from, to, sweep, mask, castCandidates);
    queryTree.rayTest(from, to, gather, shapeLo, shapeHi);
    // Bullet's casts stop short of contact by up to a millimetre (and round at the scale of the
    // coordinates): a hit can lie only that much ahead of where the segment enters a collider's
    // bounds widened by the shape's. A candidate entering past the best hit so far is left out.
    const btScalar reach = btScalar(0.01) + btScalar(1e-5) * (from.length() + (to - from).length());
    const btVector3 slack(reach, reach, reach);
    for (CastCandidate& c : castCandidates) {
        const btBroadphaseProxy& p = *c.body->object.getBroadphaseHandle();
        c.soonest = SegmentEnters(from, to, p.m_aabbMin - shapeHi - slack, p.m_aabbMax - shapeLo + slack);
    }
    std::sort(castCandidates.begin(), castCandidates.end(),
              [](const CastCandidate& a, const CastCandidate& b) { return a.soonest < b.soonest; });
}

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
    // The sphere's bounds about its centre, by which Bullet's sweep widens the colliders': the
    // sweep never turns, so they are its bounds at rest.
    btVector3 shapeLo, shapeHi;
    sphere.getAabb(btTransform::getIdentity(), shapeLo, shapeHi);
    w.GatherCastCandidates(from.getOrigin(), to.getOrigin(), shapeLo, shapeHi, mask, true);

    // Whether a sweep reports what it starts inside depends on its direction; leave those out.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(from);
    btVector3 probeLo, probeHi;
    sphere.getAabb(from, probeLo, probeHi);
    const uint64_t stamp = ++w.nextStamp;
    ProbeCallback inside(probe, mask, stamp, nullptr);
    SweepCallback sweep(mask, stamp);
    for (const CastCandidate& c : w.castCandidates) {
        if (sweep.best && c.soonest > sweep.fraction) break;
        Body& b = *c.body;
        const btBroadphaseProxy& p = *b.object.getBroadphaseHandle();
        if (TestAabbAgainstAabb2(probeLo, probeHi, p.m_aabbMin, p.m_aabbMax)) {
            w.world.contactPairTest(&probe, &b.object, inside);
            if (b.stamp == stamp) continue;
        }
        btCollisionWorld::objectQuerySingle(&sphere, from, to, &b.object, b.object.getCollisionShape(),
                                            b.object.getWorldTransform(), sweep, 0);
    }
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

    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * distance);
    w.GatherCastCandidates(from, to, btVector3(0, 0, 0), btVector3(0, 0, 0), mask, false);
    btTransform fromAt, toAt;
    fromAt.setIdentity();
    fromAt.setOrigin(from);
    toAt.setIdentity();
    toAt.setOrigin(to);
    RayCallback ray(mask, origin);
    for (const CastCandidate& c : w.castCandidates) {
        if (ray.best && c.soonest > ray.fraction) break;
        Body& b = *c.body;
        if (!ray.needsCollision(b.object.getBroadphaseHandle())) continue;
        btCollisionWorld::rayTestSingle(fromAt, toAt, &b.object, b.object.getCollisionShape(),
                                        b.object.getWorldTransform(), ray);
    }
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
    btVector3 lo, hi;
    box.getAabb(probe.getWorldTransform(), lo, hi);
    w.overlapCandidates.clear();
    OverlapGather gather(mask, w.overlapCandidates);
    w.queryTree.aabbTest(lo, hi, gather);

    w.overlapFound.clear();
    const uint64_t stamp = ++w.nextStamp;
    ProbeCallback overlap(probe, mask, stamp, &w.overlapFound);
    const Vec3 probeHalf = FromBt(box.getHalfExtentsWithMargin());
    for (Body* b : w.overlapCandidates) {
        const Placed& p = w.table.placed[b->id];
        const Verdict verdict = p.kind == Collider::Kind::Box && p.basis == glm::mat3(1.0f)
                                    ? AlignedBoxes(center, probeHalf, p.center, p.half)
                                    : Verdict::Unsure;
        if (verdict == Verdict::Apart) continue;
        if (verdict == Verdict::Unsure) {
            w.world.contactPairTest(&probe, &b->object, overlap);
        } else if (b->stamp != stamp) {
            b->stamp = stamp;
            w.overlapFound.emplace_back(b->order, b->collider);
        }
    }
    std::sort(w.overlapFound.begin(), w.overlapFound.end());
    for (const auto& [order, collider] : w.overlapFound) results.push_back(collider);
    return results.size();
}

}  // namespace engine::detail
