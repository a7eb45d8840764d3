/*
 * Turns vertex data into a drawable mesh: the bounds are measured while the data is still at hand,
 * then the data is frozen as const for sharing. Primitives go through a cache that lasts as long
 * as the program.
 */
#include "engine/render/Mesh.h"

#include <map>
#include <string>

namespace engine {

Mesh::Mesh(std::string name, MeshData meshData) : name_(std::move(name)) {
    // A mesh without vertices keeps the default bounds_.
    if (!meshData.positions.empty()) {
        Vec3 lo = meshData.positions[0], hi = lo;
        for (const Vec3& p : meshData.positions) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        bounds_ = Bounds::FromMinMax(lo, hi);
    }
    data = std::make_shared<const MeshData>(std::move(meshData));
}

Mesh::~Mesh() { render::RetireGpuSlot(render::GpuKind::Mesh, gpu); }

const std::shared_ptr<const Mesh>& Mesh::Primitive(std::string_view name) {
    static std::map<std::string, std::shared_ptr<const Mesh>, std::less<>> cache;
    static const std::shared_ptr<const Mesh> none;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    MeshData data = MakePrimitive(name);
    // Unknown names are not cached, so each such request calls MakePrimitive again.
    if (data.positions.empty()) return none;
    return cache[std::string(name)] = std::make_shared<const Mesh>(std::string(name), std::move(data));
}

}  // namespace engine
