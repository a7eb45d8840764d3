// Triangle meshes as plain data, shared by the renderer (drawing) and physics (mesh colliders).
// Primitives are generated here so both sides agree on their shape to the vertex.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

/// One surface: triangles whose (b - a) x (c - a) points outward, one normal and one texture
/// coordinate per position. Texture coordinates have v = 0 at the bottom of the texture.
struct MeshData {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;
};

/// What a "meshes" asset of a level is: the renderer's meshes derive from it, colliders read `data`.
struct MeshAsset {
    std::shared_ptr<const MeshData> data;
    virtual ~MeshAsset() = default;
};

/// Names MakePrimitive understands.
inline constexpr std::string_view kPrimitiveNames[] = {"box", "sphere", "cylinder", "capsule", "plane", "quad"};

/// A primitive centred on the origin, in local units:
/// - "box": 1 x 1 x 1, flat faces (24 vertices);
/// - "sphere": diameter 1;
/// - "cylinder": diameter 1, height 2 along Y, flat caps;
/// - "capsule": diameter 1, height 2 along Y (hemispheres included);
/// - "plane": 1 x 1 on XZ, facing +Y;
/// - "quad": 1 x 1 on XY, facing -Z (towards a camera that looks along +Z).
/// An unknown name gives an empty MeshData.
MeshData MakePrimitive(std::string_view name);

}  // namespace engine
