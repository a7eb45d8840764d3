// A drawable mesh: the shared MeshData (colliders read the same data) with its local bounds.
// Immutable once built, so renderers and clones share one instance freely.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/MeshData.h"
#include "engine/reflect/FieldTraits.h"
#include "engine/render/Bounds.h"
#include "engine/render/GpuSlot.h"

namespace engine {

class Mesh final : public MeshAsset {
public:
    Mesh(std::string name, MeshData meshData);
    ~Mesh() override;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    const std::string& name() const { return name_; }
    const MeshData& meshData() const { return *data; }
    /// The box around every vertex, in the mesh's own space.
    const Bounds& localBounds() const { return bounds_; }
    int triangleCount() const { return int(data->indices.size() / 3); }

    /// A primitive of MakePrimitive built once and shared (null for an unknown name).
    static const std::shared_ptr<const Mesh>& Primitive(std::string_view name);

    mutable render::GpuSlot gpu;

private:
    std::string name_;
    Bounds bounds_;
};

/// A mesh field: the name of a mesh from the level's assets (null: none).
template <>
struct FieldTraits<std::shared_ptr<const Mesh>> {
    static void Read(std::shared_ptr<const Mesh>& v, const Json& j, ReadContext& c);
    static Json Write(const std::shared_ptr<const Mesh>& v);
};

}  // namespace engine
