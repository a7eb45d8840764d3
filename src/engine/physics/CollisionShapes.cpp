// Bullet shapes of the colliders, their world-space form, and the test of a shape against a mesh.
#include <algorithm>
#include <cmath>

#include "CollisionWorldImpl.h"
#include "engine/core/Assert.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/SceneObject.h"

namespace engine::detail {

// Gives each collider one lasting Bullet object and resizes its shape in place; only meshes are
// rebuilt, when their data changes. A sync takes the wanted fields from Request, calls BuildMesh
// if the mesh differs, then ApplyDimensions, sets the world transform and ends in Place. Place
// copies the result into the table of placed shapes that the pair finder reads, so it relies on
// the steps before it. MeshTouching is the finder's callback, answered by Bullet itself.
static_assert(sizeof(Vec3) == 3 * sizeof(float), "mesh positions are handed to Bullet as packed floats");

// The sign survives, so a mirrored object stays mirrored: (0, -2, 1) becomes (1e-6, -2, 1), and
// -0.0 becomes -1e-6.
Vec3 ClampedScale(Vec3 s) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(s[i]) < kMinScale) s[i] = std::copysign(kMinScale, s[i]);
    return s;
}

void CapsuleShape::Set(int axis, btScalar radius, btScalar halfHeight) {
    // A capsule's whole radius is its margin, as btCapsuleShape's own constructor sets it.
    m_upAxis = axis;
    m_collisionMargin = radius;
    btVector3 dims(radius, radius, radius);
    // Bullet reads the half height from the up axis and the radius from the others: axis 2, radius
    // 0.5 and half height 1 give (0.5, 0.5, 1).
    dims[axis] = halfHeight;
    m_implicitShapeDimensions = dims;
}

// The caller owns the body, and CollisionWorld::Release deletes it. The sizes given here are
// placeholders until the first sync applies the real ones.
Body* CollisionWorld::Impl::CreateBody(Collider& c) {
    auto* b = new Body;
    b->collider = &c;
    b->transform = &c.transform();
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
    // A mesh body has no shape yet; BuildMesh sets one at the first sync that finds a mesh.
    if (b->convex) b->object.setCollisionShape(b->convex.get());
    // Every collider may move; Bullet treats moved static objects as if they stood still.
    b->object.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // BodyOf gets from a Bullet object back to its body through this pointer.
    b->object.setUserPointer(b);
    return b;
}

// The kind must be the collider's own, as it picks the static cast. Fields a kind doesn't use keep
// their defaults, so they never make two requests differ.
ShapeRequest CollisionWorld::Impl::Request(const Collider& c, Collider::Kind kind) {
    ShapeRequest r;
    r.center = c.center.value();
    r.trigger = c.isTrigger.value();
    switch (kind) {
        case Collider::Kind::Box:
            r.dims = static_cast<const BoxCollider&>(c).size.value();
            break;
        case Collider::Kind::Sphere:
            r.dims.x = static_cast<const SphereCollider&>(c).radius.value();
            break;
        case Collider::Kind::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(c);
            r.dims = Vec3(capsule.radius.value(), capsule.height.value(), 0.0f);
            // The axis later indexes vectors, so a direction of 5 becomes 2 and -1 becomes 0.
            r.axis = std::clamp(int(capsule.direction.value()), 0, 2);
            break;
        }
        case Collider::Kind::Mesh:
            // Only compared, to notice a new mesh. The body's shared pointer keeps the old data
            // alive, so its address can't be reused meanwhile.
            r.mesh = static_cast<const MeshCollider&>(c).mesh.value().get();
            break;
    }
    return r;
}

void CollisionWorld::Impl::BuildMesh(Body& b) {
    // Taken down from user to used: object, wrapper, tree, triangle view, and only then the data
    // they point into. Sync has already taken the object out of the world.
    b.object.setCollisionShape(nullptr);
    b.scaledMesh.reset();
    b.meshShape.reset();
    b.triangles.reset();
    b.meshData = static_cast<const MeshCollider&>(*b.collider).mesh.value();
    // Without triangles the object keeps a null shape, so Sync doesn't add it to Bullet and Place
    // marks it not live.
    if (!b.meshData || b.meshData->indices.empty()) return;
    const MeshData& m = *b.meshData;
    const std::string& name = b.collider->gameObject().name();
    ENGINE_ASSERT(m.indices.size() % 3 == 0, "mesh of the MeshCollider on '" + name + "' has a partial triangle");
    for (uint32_t i : m.indices)
        ENGINE_ASSERT(i < m.positions.size(), "mesh of the MeshCollider on '" + name + "' indexes past its vertices");
    btIndexedMesh part;
    part.m_numTriangles = int(m.indices.size() / 3);
    // Bullet reads the indices and positions where they lie, without a copy, so meshData must
    // outlive the shapes built on it.
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m.indices.data());
    part.m_triangleIndexStride = int(3 * sizeof(uint32_t));
    part.m_numVertices = int(m.positions.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(m.positions.data());
    part.m_vertexStride = int(sizeof(Vec3));
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    b.triangles = std::make_unique<btTriangleIndexVertexArray>();
    b.triangles->addIndexedMesh(part, PHY_INTEGER);
    // The tree is built here from all the triangles, so the index checks have to come first.
    b.meshShape = std::make_unique<btBvhTriangleMeshShape>(b.triangles.get(), true, true);
    // Scaling the tree itself would rebuild it; the wrapper scales queries instead.
    b.scaledMesh = std::make_unique<btScaledBvhTriangleMeshShape>(b.meshShape.get(), btVector3(1, 1, 1));
    b.object.setCollisionShape(b.scaledMesh.get());
}

void CollisionWorld::Impl::ApplyDimensions(Body& b, const ShapeRequest& shape, Vec3 scale) {
    // Box, sphere and capsule are symmetric, so mirroring doesn't alter them and sizes alone
    // matter.
    const Vec3 s = glm::abs(scale);
    const Vec3 dims = glm::abs(shape.dims);
    b.axis = shape.axis;
    switch (b.kind) {
        case Collider::Kind::Box: {
            b.halfExtents = ToBt(0.5f * dims * s);
            // With the margin at zero, the implicit dimensions are the full half extents, with
            // nothing to subtract.
            b.convex->setImplicitShapeDimensions(b.halfExtents);
            break;
        }
        case Collider::Kind::Sphere:
            // A sphere can't become an ellipsoid, so the largest scale wins: radius 0.5 under (1,
            // 2, 3) gives 1.5.
            b.radius = dims.x * std::max({s.x, s.y, s.z});
            static_cast<btSphereShape&>(*b.convex).setUnscaledRadius(b.radius);
            break;
        case Collider::Kind::Capsule: {
            const int axis = shape.axis;
            b.radius = dims.x * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            // The height includes both caps. Height 2 and radius 0.5 along y under scale (1, 3, 2)
            // give radius 1 and half height 3 - 1 = 2; a capsule shorter than its caps ends at 0,
            // a sphere.
            b.halfHeight = std::max(0.0f, 0.5f * dims.y * s[axis] - b.radius);
            static_cast<CapsuleShape&>(*b.convex).Set(axis, b.radius, b.halfHeight);
            break;
        }
        case Collider::Kind::Mesh:
            // The signed scale goes in, since a mesh does change when mirrored. The wrapper
            // divides by it, so zero must be clamped away.
            if (b.scaledMesh) b.scaledMesh->setLocalScaling(ToBt(ClampedScale(scale)));
            break;
    }
}

// Without `whole`, only the bounds, centre and layer are refreshed; that is enough only if the
// rest was written by an earlier whole call and neither rotation, scale nor shape has changed
// since.
void CollisionWorld::Impl::Place(Body& b, const btVector3& lo, const btVector3& hi, bool whole) {
    Placed& p = table.placed[b.id];
    p.live = b.object.getCollisionShape() != nullptr;
    if (!p.live) return;
    const btTransform& t = b.object.getWorldTransform();
    // Touching counts up to kTouching apart, and rounding must not drop a face-to-face contact.
    const btVector3 pad(1e-4f, 1e-4f, 1e-4f);
    p.lo = FromBt(lo - pad);
    p.hi = FromBt(hi + pad);
    p.center = FromBt(t.getOrigin());
    p.layer = uint8_t(b.collider->gameObject().layer());
    if (!whole) return;
    const btMatrix3x3& m = t.getBasis();
    // Bullet indexes by row and glm by column, so each basis[c] gathers a column: the shape's axis
    // c in world space.
    for (int c = 0; c < 3; ++c) p.basis[c] = Vec3(m[0][c], m[1][c], m[2][c]);
    p.half = FromBt(b.halfExtents);
    p.radius = b.radius;
    p.halfHeight = b.halfHeight;
    p.kind = b.kind;
    p.axis = uint8_t(b.axis);
    // Read from the body's stored request, which Sync must update before calling Place.
    p.trigger = b.shape.trigger;
}

bool CollisionWorld::Impl::MeshTouching(void* context, uint32_t ia, uint32_t ib) {
    Impl& w = *static_cast<Impl*>(context);
    // Triangles are left to Bullet; two surfaces never touch.
    if (w.table.placed[ia].kind == Collider::Kind::Mesh && w.table.placed[ib].kind == Collider::Kind::Mesh)
        return false;
    struct Probe final : btCollisionWorld::ContactResultCallback {
        bool touches = false;
        btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            if (point.getDistance() <= kTouching) touches = true;
            return 0;
        }
    } probe;
    // The default threshold of 0 could miss shapes a hair apart: a gap of 0.000005 must count as
    // touching, one of 0.001 must not.
    probe.m_closestDistanceThreshold = kTouching;
    w.world.contactPairTest(&w.table.bodies[ia]->object, &w.table.bodies[ib]->object, probe);
    return probe.touches;
}

}  // namespace engine::detail
