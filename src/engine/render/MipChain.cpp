/*
 * Makes the next smaller level of an image with four bytes per pixel. Taps() works out once per
 * axis which two source texels each new pixel mixes, and NextMipLevel() blends those across and
 * then up, in whole numbers with weights out of 256.
 */
#include "MipChain.h"

#include <algorithm>
#include <cmath>

namespace engine::render {
namespace {
// Adding 128 rounds to nearest: 10 and 13 at weight 128 give 3072 >> 8 = 12.
int Blend(int a, int b, int weight) { return (a * (256 - weight) + b * weight + 128) >> 8; }

/// Where a level's pixel centres fall in the level above, as the first of two texels and the
/// second's weight.
struct Tap {
    int first, second, weight;
};

void Taps(int from, int to, std::vector<Tap>& taps) {
    taps.resize(size_t(to));
    for (int i = 0; i < to; ++i) {
        const float f = (float(i) + 0.5f) * float(from) / float(to) - 0.5f;
        const int first = int(std::floor(f));
        // The clamp matters for a side of 1, where first + 1 would lie outside: both taps become
        // texel 0.
        taps[size_t(i)] = {std::clamp(first, 0, from - 1), std::clamp(first + 1, 0, from - 1),
                           int((f - float(first)) * 256.0f + 0.5f)};
    }
}
}  // namespace

// `src` must not point into `out`, which is resized and written while `src` is still read.
void NextMipLevel(const uint8_t* src, int& width, int& height, std::vector<uint8_t>& out) {
    const int w = std::max(1, width / 2), h = std::max(1, height / 2);
    static std::vector<Tap> across, up;
    Taps(width, w, across);
    Taps(height, h, up);
    out.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        const Tap& ty = up[size_t(y)];
        const uint8_t* low = src + size_t(ty.first) * size_t(width) * 4;
        const uint8_t* high = src + size_t(ty.second) * size_t(width) * 4;
        uint8_t* to = out.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            const Tap& tx = across[size_t(x)];
            for (int c = 0; c < 4; ++c) {
                const size_t a = size_t(tx.first) * 4 + size_t(c), b = size_t(tx.second) * 4 + size_t(c);
                const int bottom = Blend(low[a], low[b], tx.weight), top = Blend(high[a], high[b], tx.weight);
                to[size_t(x) * 4 + size_t(c)] = uint8_t(Blend(bottom, top, ty.weight));
            }
        }
    }
    // Set last, since the row offsets above need the old width.
    width = w;
    height = h;
}

}  // namespace engine::render
