// The world's bodies: one per collider, with its Bullet object, and the dense tables by body id
// that sync writes and the pair finder reads (CollisionSync.cpp).
#pragma once

#ifndef RUNNER_INSIDE_PHYSICS
#error "internal to the physics module"
#endif

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "PairFinder.h"
#include "QueryTree.h"
#include "engine/core/MeshData.h"
#include "engine/physics/Collider.h"

namespace engine {
class Transform;
}

namespace engine::detail {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }

/// What a collider's fields ask for, before the object's scale.
struct ShapeRequest {
    Vec3 center{0.0f};
    Vec3 dims{0.0f};  // box: size; sphere: (radius); capsule: (radius, height)
    int axis = 1;
    bool trigger = false;
    const MeshData* mesh = nullptr;
    bool operator==(const ShapeRequest&) const = default;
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
    /// The next body in the world on the same transform (TransformIndex).
    Body* nextOnTransform = nullptr;
    bool inBullet = false;
    /// Its bounds were last found past the world limit (or not finite): out of Bullet, not live.
    bool outside = false;
    /// The skip has been logged: once per collider, however often it leaves the limit again.
    bool outsideLogged = false;

    /// A shape field was assigned since the last sync: the collider's fields are read again.
    bool shapeChanged = false;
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

/// Bodies in the world by dense id, with what the pair finder reads of each. An id freed by a
/// leaving body is named by the last report's pairs and lists: it is reused only after the next.
class BodyTable {
public:
    /// A free id for `b`, which has its join time, under the collider's new membership.
    uint32_t Take(Body& b, uint32_t membership, PairFinder& finder);
    void Release(uint32_t id, PairFinder& finder);
    /// After a report: the ids released before it may be taken again.
    void ReuseReleased();
    /// Room for `count` bodies.
    void Reserve(size_t count);

    std::vector<Body*> bodies;
    std::vector<Member> members;
    std::vector<Placed> placed;

private:
    std::vector<uint32_t> freeIds_, releasedIds_;
};

}  // namespace engine::detail
