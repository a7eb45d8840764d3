// Where a backend keeps the GPU copy of an asset. Assets carry one slot; the drawing backend
// fills it and frees the GPU side when the asset goes away. No GL type appears here.
#pragma once

#include <cstdint>

namespace engine::render {

struct GpuSlot {
    /// The backend that filled the slot; a slot from an earlier backend is filled again.
    uint32_t epoch = 0;
    uint32_t id = 0;
    /// The asset version the GPU copy was made from (textures whose pixels changed upload again).
    uint32_t version = 0;
};

enum class GpuKind { Mesh, Texture };

/// Called by an asset's destructor: the backend of `slot.epoch`, if it is still the one drawing,
/// frees the GPU copy at its next frame.
void RetireGpuSlot(GpuKind kind, const GpuSlot& slot);

}  // namespace engine::render
