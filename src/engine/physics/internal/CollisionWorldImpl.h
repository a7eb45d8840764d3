// The collision world's inside, shared by its parts (private to the physics module):
//   PairFinder.cpp       the frame's touching pairs, found by our own sweep, diffed for enter/stay
//   ShapeTests.cpp       exact tests between two placed shapes
//   CollisionShapes.cpp  Bullet shapes of the colliders, their world-space form, mesh pair tests
//   CollisionSync.cpp    joining and leaving, the body table, bringing changed colliders up to date
//   CollisionQueries.cpp the query tree Bullet searches, and the casts and overlaps
// Only changed colliders are ever looked at: transforms come from the scene's change signal,
// shape fields mark their collider themselves.
#pragma once

#ifndef RUNNER_INSIDE_PHYSICS
#error "internal to the physics module"
#endif

#include <BulletCollision/CollisionDispatch/btBoxBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "BodyTable.h"
#include "CollisionWorld.h"
#include "PairFinder.h"
#include "QueryTree.h"
#include "TransformIndex.h"
#include "engine/physics/MeshCollider.h"
#include "engine/scene/TransformChanges.h"

namespace engine::detail {

// A flattened object keeps a sliver of a shape, so that its transforms stay invertible.
constexpr float kMinScale = 1e-6f;

Vec3 ClampedScale(Vec3 s);

/// A capsule that can be resized and turned to another axis without being rebuilt.
class CapsuleShape final : public btCapsuleShape {
public:
    CapsuleShape() : btCapsuleShape(0.5f, 1.0f) {}
    void Set(int axis, btScalar radius, btScalar halfHeight);
};

/// Whether a box lies within the running scene's world limit; false for bounds that are not
/// finite. Bullet's trees compute with the bounds they hold: past float range they break.
bool WithinWorld(const btVector3& lo, const btVector3& hi);

/// A collider whose bounds a cast passes through.
struct CastCandidate {
    btScalar soonest;  // no hit on it can come before this fraction of the cast
    Body* body;
};

struct CollisionWorld::Impl {
    Impl();
    ~Impl();

    struct MemoryFirst {
        MemoryFirst();
    } memoryFirst;  // before any Bullet member allocates
    // Bullet's default pools hold 4096 manifolds and algorithms, about 5 MB written through at
    // start; queries keep one or two alive at a time, and more come from the recycling heap.
    static btDefaultCollisionConstructionInfo SmallPools();
    btDefaultCollisionConfiguration configuration{SmallPools()};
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
    size_t colliders = 0;
    /// Bodies alive, in the world or not: a world with none may be started over.
    size_t bodyCount = 0;
    /// Collider components that exist, and how many the lists below have room for.
    size_t existing = 0;
    size_t roomFor = 0;
    /// Room in every list that grows with the colliders in the world, for `count` of them.
    void Reserve(size_t count);

    // --- sync (CollisionSync.cpp)
    std::vector<Body*> queue;  // to sync before the next query or report
    void Queue(Body& b);
    void Unqueue(Body& b);
    /// Brings every changed collider up to date.
    void SyncChanged();
    void Sync(Body& b);
    /// Takes a body whose bounds left the world out of Bullet and out of pairing.
    void Skip(Body& b, const btVector3& lo, const btVector3& hi);

    BodyTable table;
    TransformIndex<Body> byTransform;
    PairFinder finder;

    // --- shapes (CollisionShapes.cpp)
    Body* CreateBody(Collider& c);
    static ShapeRequest Request(const Collider& c, Collider::Kind kind);
    void BuildMesh(Body& b);
    static void ApplyDimensions(Body& b, const ShapeRequest& shape, Vec3 scale);
    /// The world-space form of the body as its Bullet object now stands, with the bounds its
    /// shape has there; only the bounds, centre and layer unless `whole` (it turned, was scaled,
    /// changed its shape or came back into the world).
    void Place(Body& b, const btVector3& lo, const btVector3& hi, bool whole);
    /// The pair finder's test of a pair with a mesh in it.
    static bool MeshTouching(void* context, uint32_t a, uint32_t b);

    // --- queries (CollisionQueries.cpp)
    std::vector<Body*> overlapCandidates;
    std::vector<std::pair<uint32_t, Collider*>> overlapFound;
    /// A cast's colliders on its layers whose bounds it passes through, nearest first.
    std::vector<CastCandidate> castCandidates;
    /// Fills `castCandidates` for a segment swept by a shape with bounds `shapeLo`-`shapeHi`
    /// about its centre, as Bullet's own cast would find them.
    void GatherCastCandidates(const btVector3& from, const btVector3& to, const btVector3& shapeLo,
                              const btVector3& shapeHi, LayerMask mask, bool sweep);
};

}  // namespace engine::detail
