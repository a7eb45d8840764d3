// A texture that can be drawn into: the target of Blit and the source that Texture::ReadPixels
// copies from while it is the active render target. Its pixels live beside the CPU copy of every
// texture, so render textures work the same with the null backend as with the GLES one.
#pragma once

#include <memory>

#include "engine/render/Texture.h"

namespace engine {

class RenderTexture : public Texture {
public:
    /// A transparent-black target of width x height pixels (each at least 1); `depthBits` is the
    /// depth buffer asked for (0, 16, 24 or 32), kept for whoever draws 3D into it.
    RenderTexture(int width, int height, int depthBits = 0, std::string name = {});

    int depthBits() const { return depthBits_; }

    /// The target that reads (Texture::ReadPixels) copy from; null stands for the screen.
    static const std::shared_ptr<RenderTexture>& Active();
    /// Makes `target` (null: the screen) the active render target. It stays so until changed.
    static void SetActive(std::shared_ptr<RenderTexture> target);

private:
    int depthBits_;
};

/// Draws `source` stretched over the whole of `target`: each target pixel takes the source
/// sampled at its centre with the source's own filter. Applies the target.
void Blit(const Texture& source, RenderTexture& target);

}  // namespace engine
