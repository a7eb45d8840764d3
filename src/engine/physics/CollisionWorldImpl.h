// The collision world's inside, shared by its four parts (private to the physics module):
//   CollisionShapes.cpp  Bullet shapes of the colliders, their world-space form, exact pair tests
//   CollisionSync.cpp    joining and leaving, and bringing changed colliders up to date
//   TriggerPairs.cpp     the frame's touching pairs, found by our own sweep, diffed for enter/stay
//   CollisionQueries.cpp the query tree Bullet searches, and the casts and overlaps
// Only changed colliders are ever looked at: transforms come from the scene's change signal,
// shape fields mark their collider themselves.
#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionDispatch/btBoxBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/CollisionWorld.h"
#include "engine/physics/MeshCollider.h"
#include "engine/scene/TransformChanges.h"

namespace engine::detail {

// Bullet keeps contact points up to its breaking threshold (2 cm) apart; closer than this is touching.
constexpr btScalar kTouching = 1e-5f;
// A flattened object keeps a sliver of a shape, so that its transforms stay invertible.
constexpr float kMinScale = 1e-6f;

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Vec3 ClampedScale(Vec3 s);

/// A capsule that can be resized and turned to another axis without being rebuilt.
class CapsuleShape final : public btCapsuleShape {
public:
    CapsuleShape() : btCapsuleShape(0.5f, 1.0f) {}
    void Set(int axis, btScalar radius, btScalar halfHeight);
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

/// A collider's shape in world space, as the pair finder tests it; kept densely by body id.
struct Placed {
    Vec3 lo{0.0f}, hi{0.0f};  // bounding box, a little wider than the shape
    Vec3 center{0.0f};        // of the shape
    glm::mat3 basis{1.0f};    // the shape's axes
    Vec3 half{0.0f};          // box: half extents
    float radius = 0.0f;      // sphere, capsule
    float halfHeight = 0.0f;  // capsule: half its straight part
    Collider::Kind kind = Collider::Kind::Box;
    uint8_t axis = 1;
    bool trigger = false;
    /// In the world with a shape: only live ones pair.
    bool live = false;
};

/// A body's entry in the query tree: a leaf of the still colliders' tree, or a mover.
struct QueryProxy : btBroadphaseProxy {
    btDbvtNode* leaf = nullptr;
    bool young = false;
    int32_t mover = -1;
    /// The report round it last moved in; 0: never since it joined.
    uint64_t movedAt = 0;
};

/// A collider's side of the world: its Bullet object and shape as last applied.
struct Body {
    Collider* collider = nullptr;
    const Transform* transform = nullptr;
    Collider::Kind kind = Collider::Kind::Box;
    /// When the collider first joined the world: the order of reports, overlap results and ties.
    uint32_t order = 0;
    /// Dense index while in the world (Placed, pair bookkeeping); new at each join.
    uint32_t id = 0;
    /// How many trigger reports had run when the collider last joined.
    uint64_t joinedAt = 0;
    /// The last query that marked this body (found, or excluded from a sweep).
    uint64_t stamp = 0;
    /// Place in the world's sync queue, or -1.
    int32_t queued = -1;
    bool inBullet = false;

    // As last synced: the object's placement and the collider's fields.
    bool placed = false;
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
    ShapeRequest shape;

    // As applied, for the queries that look at the shape itself.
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
    QueryProxy proxy;
};

inline Body& BodyOf(const btCollisionObject* object) { return *static_cast<Body*>(object->getUserPointer()); }
inline Body& BodyOf(const btBroadphaseProxy* proxy) {
    return BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
}

/// What Bullet's queries search instead of its own broadphase. Still colliders sit in a tree
/// built balanced (top-down); those that joined or jumped since go to a small young tree,
/// rebuilt as it grows and merged into the big one (rebuilt too) once it holds an eighth as
/// much, so that a loaded level or a recycled track never leaves a chain of a tree behind.
/// Movers are kept in a flat list and tested one by one in each query, so that a collider moving
/// every frame never costs a tree update. Bullet never computes pairs here.
class QueryTree final : public btBroadphaseInterface {
public:
    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int group, int mask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                 const btVector3& aabbMin, const btVector3& aabbMax) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
    void calculateOverlappingPairs(btDispatcher*) override {}
    btOverlappingPairCache* getOverlappingPairCache() override { return &noPairs_; }
    const btOverlappingPairCache* getOverlappingPairCache() const override { return &noPairs_; }
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void printStats() override {}

    /// The report round that moves now count for.
    void SetRound(uint64_t round) { round_ = round; }
    /// Movers that stood still for a few rounds go back into the trees.
    void SettleMovers();
    /// Rebuilds and merges the trees as they need it; before each query.
    void Prepare();
    int Depth() const { return std::max(btDbvt::maxdepth(tree_.m_root), btDbvt::maxdepth(young_.m_root)); }
    size_t MoverCount() const { return movers_.size(); }

private:
    struct Mover {
        btVector3 lo, hi;
        QueryProxy* proxy;
    };
    void AddMover(QueryProxy& p);
    void DropMover(QueryProxy& p);
    void RemoveLeaf(QueryProxy& p);
    static void InsertScrambled(btDbvt& tree, std::vector<QueryProxy*>& proxies, bool young);

    btDbvt tree_;
    btDbvt young_;
    std::vector<Mover> movers_;
    btNullPairCache noPairs_;
    btAlignedObjectArray<const btDbvtNode*> stack_;
    std::vector<QueryProxy*> settled_;
    size_t youngFresh_ = 0;  // leaves inserted into the young tree since it was last built
    uint64_t round_ = 1;
};

/// One touching pair: both join orders (the earlier one high) and both bodies' ids.
struct PairRecord {
    uint64_t key;
    uint32_t a, b;  // a joined first
};

/// A still collider in the pair finder's sorted list.
struct StillEntry {
    float loZ, hiZ, loX, hiX, loY, hiY;
    uint32_t id;
    bool trigger;
};

struct CollisionWorld::Impl {
    Impl();

    struct MemoryFirst {
        MemoryFirst();
    } memoryFirst;  // before any Bullet member allocates
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    QueryTree queryTree;
    btCollisionWorld world{&dispatcher, &queryTree, &configuration};
    // Exact sphere-box contacts instead of GJK's approximation, for queries on meshes' neighbours.
    btSphereBoxCollisionAlgorithm::CreateFunc sphereBox;
    btSphereBoxCollisionAlgorithm::CreateFunc boxSphere;
    btBoxBoxCollisionAlgorithm::CreateFunc boxBox;

    TransformChanges::Reader changes;
    uint32_t nextOrder = 0;
    uint32_t nextMembership = 0;
    uint64_t nextStamp = 0;
    uint64_t reports = 0;
    size_t colliders = 0;

    // --- sync (CollisionSync.cpp)
    std::vector<Body*> queue;  // to sync before the next query or report
    void Queue(Body& b);
    void Unqueue(Body& b);
    /// Brings every changed collider up to date.
    void SyncChanged();
    void Sync(Body& b);
    uint32_t TakeId(Body& b);
    void ReleaseId(uint32_t id);

    // --- per body id
    /// What a report needs of a joined collider, without visiting it.
    struct Member {
        Collider* collider = nullptr;
        uint32_t order = 0;
        uint32_t membership = 0;
        uint64_t joinedAt = 0;
    };
    std::vector<Member> members;
    std::vector<Body*> bodies;
    std::vector<Placed> placed;
    std::vector<uint64_t> touchedAt;  // the report round it last moved, changed, joined or left in
    std::vector<uint8_t> inStill;     // in the sorted still list (or the long ones)
    std::vector<uint32_t> freeIds, releasedIds;
    /// The round the next report belongs to.
    uint64_t Round() const { return reports + 1; }
    void Touch(uint32_t id);

    // --- shapes (CollisionShapes.cpp)
    Body* CreateBody(Collider& c);
    static ShapeRequest Request(const Collider& c, Collider::Kind kind);
    void BuildMesh(Body& b);
    static void ApplyDimensions(Body& b, const ShapeRequest& shape, Vec3 scale);
    /// The world-space form of the body as its Bullet object now stands.
    void Place(Body& b);
    /// Whether two live shapes touch (distance at most kTouching).
    bool Touching(uint32_t a, uint32_t b);

    // --- trigger pairs (TriggerPairs.cpp)
    std::vector<uint32_t> touched, lastTouched;  // ids touched in this round / the last one
    std::vector<StillEntry> still, stillScratch, stillAdded;
    std::vector<uint32_t> longStill;  // too long along the run axis for the sorted list
    float stillReach = 0.0f;          // longest entry of `still` along the run axis
    std::vector<StillEntry> moving, movingScratch;
    std::vector<PairRecord> previous, current, found, foundScratch;
    std::vector<TriggerPair> pairs;
    size_t candidates = 0;
    void UpdateStill();
    void FindNewPairs();
    const std::vector<TriggerPair>& FindTriggerPairs();

    std::vector<std::pair<uint32_t, Collider*>> overlapFound;
};

}  // namespace engine::detail
