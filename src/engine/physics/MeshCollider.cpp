#include "engine/physics/MeshCollider.h"

#include <string>
#include <vector>

#include "engine/reflect/Description.h"

namespace engine {
namespace {

// MeshData carries no name, yet the state dump names a mesh by the asset it came from.
struct NamedMesh {
    std::weak_ptr<const MeshData> mesh;
    std::string name;
};

std::vector<NamedMesh>& Names() {
    static std::vector<NamedMesh> names;
    return names;
}

void Remember(const std::shared_ptr<const MeshData>& mesh, const std::string& name) {
    auto& names = Names();
    std::erase_if(names, [](const NamedMesh& n) { return n.mesh.expired(); });
    for (const NamedMesh& n : names)
        if (n.mesh.lock() == mesh) return;
    names.push_back({mesh, name});
}

}  // namespace

void MeshCollider::Describe(Description<MeshCollider>& d) {
    DescribeCommon(d);
    d.Field("mesh", &MeshCollider::mesh);
}

void FieldTraits<std::shared_ptr<const MeshData>>::Read(std::shared_ptr<const MeshData>& v, const Json& j,
                                                        ReadContext& c) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    const char* expected = "a mesh name from /assets/meshes, or null";
    if (!j.is_string()) c.Fail(expected, j);
    const std::string name = j.get<std::string>();
    // The "meshes" category hands out MeshAssets behind an untyped pointer (core/MeshData.h).
    const std::shared_ptr<void> asset = c.FindAsset("meshes", name);
    if (!asset) c.Fail(expected, j);
    const auto& data = static_cast<const MeshAsset*>(asset.get())->data;
    if (!data) c.FailWith("mesh " + Quoted(name) + " has no triangles to collide with");
    v = data;
    Remember(v, name);
}

Json FieldTraits<std::shared_ptr<const MeshData>>::Write(const std::shared_ptr<const MeshData>& v) {
    if (!v) return nullptr;
    for (const NamedMesh& n : Names())
        if (n.mesh.lock() == v) return n.name;
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "literal" + std::string.
    std::string made = std::to_string(v->indices.size() / 3);
    made += " triangles made at run time";
    return made;
}

}  // namespace engine
