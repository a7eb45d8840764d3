// Mipmap levels made on the CPU, for textures whose pixels come from the CPU: a software
// rasteriser compiles a blit program for glGenerateMipmap (50-120 ms for each new shape of
// texture, a third of a window's first frame), and these are the same bytes it makes.
#pragma once

#ifndef RUNNER_INSIDE_RENDER
#error "internal to the render module"
#endif

#include <cstdint>
#include <vector>

namespace engine::render {

/// The level below `src` (RGBA8, `width` x `height`, rows bottom first): half the size, at
/// least 1, each pixel the bilinear sample of `src` at its centre with edges clamped, weights
/// in 1/256ths and rounded to nearest, as the GL's own mipmap generation does. `out` is
/// resized and reused; `width` and `height` become the new level's.
void NextMipLevel(const uint8_t* src, int& width, int& height, std::vector<uint8_t>& out);

}  // namespace engine::render
