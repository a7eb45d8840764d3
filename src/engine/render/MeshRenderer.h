// Draws a mesh with a list of materials. Materials are shared assets until the renderer writes
// to one: its first write (material(), SetFloat, SetColor) makes the renderer's own copy, so
// objects cloned from one template never recolour each other.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/reflect/Description.h"
#include "engine/render/Bounds.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace engine {

class MeshRenderer final : public Component {
public:
    static void Describe(Description<MeshRenderer>& d);

    std::shared_ptr<const Mesh> mesh;
    /// Each material draws the whole mesh, in list order (a second material is an overlay).
    std::vector<std::shared_ptr<Material>> materials;

    /// The world axis-aligned box of the transformed mesh (zero size at the position without a mesh).
    Bounds bounds() const;

    int materialCount() const { return int(materials.size()); }
    /// Material `index` as assigned (a shared asset or this renderer's copy); null when absent.
    const std::shared_ptr<Material>& sharedMaterial(int index = 0) const;
    /// Puts `material` at `index` (the list grows as needed); a later write copies it again.
    void SetSharedMaterial(int index, std::shared_ptr<Material> material);
    /// This renderer's own copy of material `index`, made on first call; null when absent.
    std::shared_ptr<Material> material(int index = 0);

    /// Writes through this renderer's own copy of material `index`.
    void SetFloat(std::string_view property, float value, int index = 0);
    void SetColor(std::string_view property, Color value, int index = 0);
    /// Reads material `index` (shared or own); 0 / white when absent.
    float GetFloat(std::string_view property, int index = 0) const;
    Color GetColor(std::string_view property, int index = 0) const;

    /// Identifies this renderer's own material copies.
    uint64_t ownerId() const;

    /// What drawing derives from the world matrix: the world box and the length of its half
    /// size.
    struct Placement {
        Mat4 world{0.0f};
        const Mesh* mesh = nullptr;
        Bounds bounds;
        float reach = 0.0f;
    };
    /// The placement for `world`, worked out again only when it or the mesh changed: most
    /// renderers stand still frame after frame.
    const Placement& PlacedAt(const Mat4& world) const;
    /// The normal matrix (the inverse transpose of the 3x3 part) of the last PlacedAt, worked
    /// out when first asked for after a move: a frame that is only counted never asks.
    const glm::mat3& PlacedNormal() const;

private:
    mutable Placement placed_;
    mutable glm::mat3 normal_{1.0f};
    mutable bool normalKept_ = false;
};

}  // namespace engine
