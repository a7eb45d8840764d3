// A collider made of a mesh's triangles; ray hits on it carry the texture coordinate.
#pragma once

#include <memory>

#include "engine/core/MeshData.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/FieldTraits.h"

namespace engine {

/// The surface of a mesh, not a solid: a query that starts inside a closed mesh sees nothing of
/// it, and rays hit only the front of a triangle, the side (b - a) x (c - a) points to.
/// Two mesh colliders never touch each other.
class MeshCollider final : public Collider {
public:
    MeshCollider() : Collider(Kind::Mesh) {}

    /// The triangles in the object's local space; null: the collider takes part in nothing.
    /// The data must not change while a collider uses it (assign a new mesh instead).
    ShapeField<std::shared_ptr<const MeshData>> mesh{this, nullptr};

    static void Describe(Description<MeshCollider>& d);
};

/// A mesh field: the name of a mesh from the level's "meshes" assets, or null.
template <>
struct FieldTraits<std::shared_ptr<const MeshData>> {
    static void Read(std::shared_ptr<const MeshData>& v, const Json& j, ReadContext& c);
    static Json Write(const std::shared_ptr<const MeshData>& v);
};

}  // namespace engine
