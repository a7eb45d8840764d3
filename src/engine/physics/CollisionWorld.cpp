#include "engine/physics/CollisionWorld.h"

#include <BulletCollision/CollisionDispatch/btBoxBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Assert.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/BulletMemory.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine::detail {
namespace {

// Only pairs with a trigger in them can report anything, so the broadphase never pairs two
// solid colliders: a solid's mask holds the trigger group alone.
constexpr int kTriggerGroup = 1 << 6;
constexpr int kSolidGroup = 1 << 7;
// Bullet keeps contact points up to its breaking threshold (2 cm) apart; closer than this is touching.
constexpr btScalar kTouching = 1e-5f;
// A flattened object keeps a sliver of a shape, so that its transforms stay invertible.
constexpr float kMinScale = 1e-6f;

static_assert(sizeof(Vec3) == 3 * sizeof(float), "mesh positions are handed to Bullet as packed floats");

btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }

/// A capsule that can be resized and turned to another axis without being rebuilt.
class CapsuleShape final : public btCapsuleShape {
public:
    CapsuleShape() : btCapsuleShape(0.5f, 1.0f) {}
    void Set(int axis, btScalar radius, btScalar halfHeight) {
        // A capsule's whole radius is its margin, as btCapsuleShape's own constructor sets it.
        m_upAxis = axis;
        m_collisionMargin = radius;
        btVector3 dims(radius, radius, radius);
        dims[axis] = halfHeight;
        m_implicitShapeDimensions = dims;
    }
};

/// What a collider's fields ask for, before the object's scale.
struct ShapeRequest {
    Vec3 center{0.0f};
    Vec3 dims{0.0f};  // box: size; sphere: (radius); capsule: (radius, height)
    int axis = 1;
    bool trigger = false;
    const MeshData* mesh = nullptr;
    bool operator==(const ShapeRequest&) const = default;
};

Vec3 ClampedScale(Vec3 s) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(s[i]) < kMinScale) s[i] = std::copysign(kMinScale, s[i]);
    return s;
}

bool Normalized(Vec3 v, Vec3& out) {
    const float length = glm::length(v);
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    out = v / length;
    return true;
}

}  // namespace

/// A collider's side of the world: its Bullet object and shape as last applied.
struct Body {
    Collider* collider = nullptr;
    Collider::Kind kind = Collider::Kind::Box;
    /// When the collider first joined the world: the order of reports, overlap results and ties.
    uint32_t order = 0;
    /// How many trigger reports had run when the collider last joined.
    uint64_t joinedAt = 0;
    /// The last query that marked this body (found, or excluded from a sweep).
    uint64_t stamp = 0;
    /// Index in the world's list of joined colliders.
    size_t slot = 0;
    bool inBullet = false;

    // As applied, for the queries that look at the shape itself.
    Vec3 scale{1.0f};
    int axis = 1;
    btVector3 halfExtents{0, 0, 0};
    btScalar radius = 0;
    btScalar halfHeight = 0;

    // Destroyed bottom-up: the object, then its shape, then what the shape reads.
    std::shared_ptr<const MeshData> meshData;
    std::unique_ptr<btTriangleIndexVertexArray> triangles;
    std::unique_ptr<btBvhTriangleMeshShape> meshShape;
    std::unique_ptr<btScaledBvhTriangleMeshShape> scaledMesh;
    std::unique_ptr<btConvexInternalShape> convex;
    btCollisionObject object;
};

/// A joined collider as the sync sees it: packed together, so that checking thousands of
/// colliders that did not move touches little more than their transforms.
struct Joined {
    const Transform* transform = nullptr;
    const Collider* collider = nullptr;
    Body* body = nullptr;
    Collider::Kind kind = Collider::Kind::Box;
    bool placed = false;
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
    ShapeRequest shape;
};

namespace {

Body& BodyOf(const btCollisionObject* object) { return *static_cast<Body*>(object->getUserPointer()); }
Body& BodyOf(const btBroadphaseProxy* proxy) {
    return BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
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

struct CollisionWorld::Impl {
    struct MemoryFirst {
        MemoryFirst() { InstallBulletMemory(); }
    } memoryFirst;  // before any Bullet member allocates
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    // Exact sphere-box contacts instead of GJK's approximation, for reports and for queries.
    btSphereBoxCollisionAlgorithm::CreateFunc sphereBox;
    btSphereBoxCollisionAlgorithm::CreateFunc boxSphere;
    btBoxBoxCollisionAlgorithm::CreateFunc boxBox;

    std::vector<Joined> joined;
    uint32_t nextOrder = 0;
    uint32_t nextMembership = 0;
    uint64_t nextStamp = 0;
    uint64_t reports = 0;

    struct Touch {
        uint64_t key;  // both join orders, the earlier one high
        Body* a;       // the one that first joined earlier
        Body* b;
    };
    std::vector<Touch> touching;
    std::vector<uint64_t> previous;  // the last report's keys, sorted
    std::vector<TriggerPair> pairs;
    std::vector<std::pair<uint32_t, Collider*>> found;

    Impl() {
        boxSphere.m_swapped = true;
        dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox);
        dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere);
        dispatcher.registerClosestPointsCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox);
        dispatcher.registerClosestPointsCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere);
        dispatcher.registerClosestPointsCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &boxBox);
        // Bodies are brought up to date one by one as they change, never all at once.
        world.setForceUpdateAllAabbs(false);
    }

    Body* CreateBody(Collider& c) {
        auto* b = new Body;
        b->collider = &c;
        b->kind = c.kind();
        switch (b->kind) {
            case Collider::Kind::Box: {
                auto* box = new btBoxShape(btVector3(0.5f, 0.5f, 0.5f));
                // Bullet's default margin rounds box corners by 4 cm; ours are sharp.
                box->setMargin(0);
                b->convex.reset(box);
                break;
            }
            case Collider::Kind::Sphere:
                b->convex.reset(new btSphereShape(0.5f));
                break;
            case Collider::Kind::Capsule:
                b->convex.reset(new CapsuleShape);
                break;
            case Collider::Kind::Mesh:
                break;
        }
        if (b->convex) b->object.setCollisionShape(b->convex.get());
        // Every collider may move; Bullet treats moved static objects as if they stood still.
        b->object.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        b->object.setUserPointer(b);
        return b;
    }

    static ShapeRequest Request(const Collider& c, Collider::Kind kind) {
        ShapeRequest r;
        r.center = c.center;
        r.trigger = c.isTrigger;
        switch (kind) {
            case Collider::Kind::Box:
                r.dims = static_cast<const BoxCollider&>(c).size;
                break;
            case Collider::Kind::Sphere:
                r.dims.x = static_cast<const SphereCollider&>(c).radius;
                break;
            case Collider::Kind::Capsule: {
                const auto& capsule = static_cast<const CapsuleCollider&>(c);
                r.dims = Vec3(capsule.radius, capsule.height, 0.0f);
                r.axis = std::clamp(int(capsule.direction), 0, 2);
                break;
            }
            case Collider::Kind::Mesh:
                r.mesh = static_cast<const MeshCollider&>(c).mesh.get();
                break;
        }
        return r;
    }

    void BuildMesh(Body& b) {
        b.object.setCollisionShape(nullptr);
        b.scaledMesh.reset();
        b.meshShape.reset();
        b.triangles.reset();
        b.meshData = static_cast<const MeshCollider&>(*b.collider).mesh;
        if (!b.meshData || b.meshData->indices.empty()) return;
        const MeshData& m = *b.meshData;
        const std::string& name = b.collider->gameObject().name();
        ENGINE_ASSERT(m.indices.size() % 3 == 0, "mesh of the MeshCollider on '" + name + "' has a partial triangle");
        for (uint32_t i : m.indices)
            ENGINE_ASSERT(i < m.positions.size(),
                          "mesh of the MeshCollider on '" + name + "' indexes past its vertices");
        btIndexedMesh part;
        part.m_numTriangles = int(m.indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m.indices.data());
        part.m_triangleIndexStride = int(3 * sizeof(uint32_t));
        part.m_numVertices = int(m.positions.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(m.positions.data());
        part.m_vertexStride = int(sizeof(Vec3));
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        b.triangles = std::make_unique<btTriangleIndexVertexArray>();
        b.triangles->addIndexedMesh(part, PHY_INTEGER);
        b.meshShape = std::make_unique<btBvhTriangleMeshShape>(b.triangles.get(), true, true);
        // Scaling the tree itself would rebuild it; the wrapper scales queries instead.
        b.scaledMesh = std::make_unique<btScaledBvhTriangleMeshShape>(b.meshShape.get(), btVector3(1, 1, 1));
        b.object.setCollisionShape(b.scaledMesh.get());
    }

    static void ApplyDimensions(Body& b, const ShapeRequest& shape) {
        const Vec3 s = glm::abs(b.scale);
        const Vec3 dims = glm::abs(shape.dims);
        b.axis = shape.axis;
        switch (b.kind) {
            case Collider::Kind::Box: {
                b.halfExtents = ToBt(0.5f * dims * s);
                b.convex->setImplicitShapeDimensions(b.halfExtents);
                break;
            }
            case Collider::Kind::Sphere:
                b.radius = dims.x * std::max({s.x, s.y, s.z});
                static_cast<btSphereShape&>(*b.convex).setUnscaledRadius(b.radius);
                break;
            case Collider::Kind::Capsule: {
                const int axis = shape.axis;
                b.radius = dims.x * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
                b.halfHeight = std::max(0.0f, 0.5f * dims.y * s[axis] - b.radius);
                static_cast<CapsuleShape&>(*b.convex).Set(axis, b.radius, b.halfHeight);
                break;
            }
            case Collider::Kind::Mesh:
                if (b.scaledMesh) b.scaledMesh->setLocalScaling(ToBt(ClampedScale(b.scale)));
                break;
        }
    }

    /// Brings one collider's body to its fields and its object's world placement.
    void Sync(Joined& j) {
        const Transform& t = *j.transform;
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
        const ShapeRequest want = Request(*j.collider, j.kind);
        if (j.placed && p == j.position && r == j.rotation && s == j.scale && want == j.shape) return;

        Body& b = *j.body;
        const bool meshChanged = want.mesh != j.shape.mesh;
        if (b.inBullet && (meshChanged || want.trigger != j.shape.trigger)) {
            // Pairs and their algorithms belong to the old shape and groups.
            world.removeCollisionObject(&b.object);
            b.inBullet = false;
        }
        if (meshChanged) BuildMesh(b);
        if (!j.placed || meshChanged || s != j.scale || want.dims != j.shape.dims || want.axis != j.shape.axis) {
            b.scale = s;
            ApplyDimensions(b, want);
        }
        j.placed = true;
        j.position = p;
        j.rotation = r;
        j.scale = s;
        j.shape = want;
        b.object.setWorldTransform(btTransform(ToBt(r), ToBt(p + r * (s * want.center))));
        if (b.inBullet) {
            world.updateSingleAabb(&b.object);
        } else if (b.object.getCollisionShape()) {
            const int group = want.trigger ? kTriggerGroup : kSolidGroup;
            const int mask = want.trigger ? kTriggerGroup | kSolidGroup : kTriggerGroup;
            world.addCollisionObject(&b.object, group, mask);
            b.inBullet = true;
        }
    }

    void SyncAll() {
        // The check is bound by memory: fetch a few colliders ahead while this one is compared.
        constexpr size_t kAhead = 8;
        const size_t n = joined.size();
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n) {
                const Joined& ahead = joined[i + kAhead];
                __builtin_prefetch(static_cast<const Component*>(ahead.transform) + 1);
                __builtin_prefetch(&ahead.collider->center);
            }
            Sync(joined[i]);
        }
    }

    const std::vector<TriggerPair>& FindTriggerPairs() {
        ++reports;
        SyncAll();
        // Manifolds keep last frame's points until something refreshes them; without a clear,
        // a pair that parted would still look touching for a frame.
        for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i)
            dispatcher.getManifoldByIndexInternal(i)->clearManifold();
        world.computeOverlappingPairs();
        dispatcher.dispatchAllCollisionPairs(broadphase.getOverlappingPairCache(), world.getDispatchInfo(),
                                             &dispatcher);

        touching.clear();
        for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
            const btPersistentManifold& m = *dispatcher.getManifoldByIndexInternal(i);
            bool touches = false;
            for (int p = 0; p < m.getNumContacts() && !touches; ++p)
                touches = m.getContactPoint(p).getDistance() <= kTouching;
            if (!touches) continue;
            Body* a = &BodyOf(m.getBody0());
            Body* b = &BodyOf(m.getBody1());
            if (a->order > b->order) std::swap(a, b);
            touching.push_back({uint64_t(a->order) << 32 | b->order, a, b});
        }
        // Sorted by join order, which stays put while colliders come and go: the report order.
        std::sort(touching.begin(), touching.end(), [](const Touch& x, const Touch& y) { return x.key < y.key; });
        touching.erase(std::unique(touching.begin(), touching.end(),
                                   [](const Touch& x, const Touch& y) { return x.key == y.key; }),
                       touching.end());

        pairs.clear();
        size_t last = 0;
        for (const Touch& t : touching) {
            while (last < previous.size() && previous[last] < t.key) ++last;
            // The same two colliders touched at the last report, and neither has left since.
            const bool lasted = last < previous.size() && previous[last] == t.key && t.a->joinedAt + 1 < reports &&
                                t.b->joinedAt + 1 < reports;
            TriggerPair& p = pairs.emplace_back();
            p.first = t.a->collider;
            p.second = t.b->collider;
            p.firstMembership = t.a->collider->membership_;
            p.secondMembership = t.b->collider->membership_;
            p.entered = !lasted;
        }
        previous.clear();
        for (const Touch& t : touching) previous.push_back(t.key);
        return pairs;
    }
};

CollisionWorld::CollisionWorld() : impl_(std::make_unique<Impl>()) {}
CollisionWorld::~CollisionWorld() = default;

CollisionWorld& CollisionWorld::Get() {
    // Never destroyed: a collider outliving static destruction must still find it.
    static CollisionWorld* world = new CollisionWorld;
    return *world;
}

void CollisionWorld::Add(Collider& c) {
    if (c.membership_ != 0) return;
    Impl& w = *impl_;
    if (!c.body_) {
        c.body_ = w.CreateBody(c);
        c.body_->order = ++w.nextOrder;
    }
    if (++w.nextMembership == 0) ++w.nextMembership;
    c.membership_ = w.nextMembership;
    Body& b = *c.body_;
    b.joinedAt = w.reports;
    b.slot = w.joined.size();
    // Bullet sees the collider at the next sync, by which time a collider added at run time has
    // its fields set.
    Joined& j = w.joined.emplace_back();
    j.transform = &c.transform();
    j.collider = &c;
    j.body = &b;
    j.kind = b.kind;
    j.shape.mesh = b.meshData.get();
}

void CollisionWorld::Remove(Collider& c) {
    if (c.membership_ == 0) return;
    Impl& w = *impl_;
    Body& b = *c.body_;
    if (b.inBullet) {
        w.world.removeCollisionObject(&b.object);
        b.inBullet = false;
    }
    w.joined[b.slot] = w.joined.back();
    w.joined[b.slot].body->slot = b.slot;
    w.joined.pop_back();
    c.membership_ = 0;
}

void CollisionWorld::Release(Collider& c) {
    Remove(c);
    delete c.body_;
    c.body_ = nullptr;
}

const std::vector<TriggerPair>& CollisionWorld::FindTriggerPairs() { return impl_->FindTriggerPairs(); }

std::optional<RaycastHit> CollisionWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, float distance,
                                                     LayerMask mask) {
    Vec3 dir;
    if (!Normalized(direction, dir) || !(distance > 0.0f) || !(radius >= 0.0f)) return std::nullopt;
    distance = std::min(distance, Physics::kMaxDistance);
    Impl& w = *impl_;
    w.SyncAll();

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
    Impl& w = *impl_;
    w.SyncAll();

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
    Impl& w = *impl_;
    w.SyncAll();

    btBoxShape box(ToBt(glm::abs(halfExtents)));
    box.setMargin(0);
    btCollisionObject probe;
    probe.setCollisionShape(&box);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    w.found.clear();
    ProbeCallback overlap(probe, mask, ++w.nextStamp, &w.found);
    w.world.contactTest(&probe, overlap);
    std::sort(w.found.begin(), w.found.end());
    for (const auto& [order, collider] : w.found) results.push_back(collider);
    return results.size();
}

Physics::Stats CollisionWorld::GetStats() const {
    Physics::Stats s;
    s.colliders = impl_->joined.size();
    s.candidatePairs = size_t(impl_->broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
    s.touchingPairs = impl_->touching.size();
    s.bulletHeapBlocks = BulletSystemAllocations();
    return s;
}

}  // namespace engine::detail
