/*
 * Keeps a renderer's materials and the values that drawing derives from its world matrix. Writes
 * go through material(), which swaps a shared entry for an owned copy first; reads go through
 * sharedMaterial() and never copy. PlacedAt() fills a cache that PlacedNormal() then reads, so
 * PlacedAt() must run first for the matrix in question.
 */
#include "engine/render/MeshRenderer.h"

#include <cstring>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {

void MeshRenderer::Describe(Description<MeshRenderer>& d) {
    d.Field("mesh", &MeshRenderer::mesh);
    d.Field("materials", &MeshRenderer::materials);
}

const MeshRenderer::Placement& MeshRenderer::PlacedAt(const Mat4& world) const {
    // Bit for bit: a matrix that only turned a zero's sign is placed again, to the same box.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what is compared
    if (placed_.mesh != mesh.get() || std::memcmp(&placed_.world, &world, sizeof world) != 0) {
        placed_.world = world;
        placed_.mesh = mesh.get();
        placed_.bounds = TransformBounds(mesh ? mesh->localBounds() : Bounds{}, world);
        placed_.reach = glm::length(placed_.bounds.extents);
        // Only marks the normal matrix as out of date; the inverse is left to PlacedNormal().
        normalKept_ = false;
    }
    return placed_;
}

const glm::mat3& MeshRenderer::PlacedNormal() const {
    if (!normalKept_) {
        normal_ = glm::transpose(glm::inverse(glm::mat3(placed_.world)));
        normalKept_ = true;
    }
    return normal_;
}

Bounds MeshRenderer::bounds() const {
    const Mat4 m = transform().LocalToWorldMatrix();
    // Column 3 of the matrix is its translation, the object's world position.
    if (!mesh) return {Vec3(m[3]), Vec3(0.0f)};
    return TransformBounds(mesh->localBounds(), m);
}

const std::shared_ptr<Material>& MeshRenderer::sharedMaterial(int index) const {
    static const std::shared_ptr<Material> none;
    return index >= 0 && index < int(materials.size()) ? materials[size_t(index)] : none;
}

void MeshRenderer::SetSharedMaterial(int index, std::shared_ptr<Material> m) {
    if (index < 0) return;
    // Gaps are filled with null: setting index 2 in a list of one leaves entry 1 empty.
    if (index >= int(materials.size())) materials.resize(size_t(index) + 1);
    materials[size_t(index)] = std::move(m);
}

// Index 3 with generation 2 gives 0x300000002.
uint64_t MeshRenderer::ownerId() const { return (uint64_t(HandleIndex()) << 32) | HandleGeneration(); }

std::shared_ptr<Material> MeshRenderer::material(int index) {
    if (index < 0 || index >= int(materials.size()) || !materials[size_t(index)]) return nullptr;
    std::shared_ptr<Material>& slot = materials[size_t(index)];
    // True for a shared asset (owner 0) and for another renderer's copy alike. `slot` refers into
    // the list, so the assignment below replaces this renderer's entry while other holders keep
    // the original.
    if (slot->owner() != ownerId()) {
        auto copy = std::make_shared<Material>(*slot);
        copy->owner_ = ownerId();
        slot = std::move(copy);
    }
    return slot;
}

void MeshRenderer::SetFloat(std::string_view property, float value, int index) {
    if (auto m = material(index)) m->SetFloat(property, value);
}

void MeshRenderer::SetColor(std::string_view property, Color value, int index) {
    if (auto m = material(index)) m->SetColor(property, value);
}

float MeshRenderer::GetFloat(std::string_view property, int index) const {
    const auto& m = sharedMaterial(index);
    return m ? m->GetFloat(property) : 0.0f;
}

Color MeshRenderer::GetColor(std::string_view property, int index) const {
    const auto& m = sharedMaterial(index);
    return m ? m->GetColor(property) : Color(1.0f);
}

}  // namespace engine
