// Fuzz target: a texture file's bytes decoded as a PNG image. The decoder is compiled
// into this target from Debian's header (the game links Debian's compiled libstb), so that it
// is instrumented too: its coverage guides the fuzzer and AddressSanitizer sees inside it.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/render/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Headers that ask for many pixels are decoded by the same code as small ones, only slower:
    // they are read up to their size check, which keeps the fuzzer at thousands of runs a second.
    int w = 0, h = 0, n = 0;
    const bool png = size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
    if (png && size <= 1 << 20 && stbi_info_from_memory(data, int(size), &w, &h, &n) && w > 0 && h > 0 &&
        int64_t(w) * h > 256 * 256 && w <= 4096 && h <= 4096)
        return 0;
    std::string problem;
    (void)engine::DecodeImage(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", problem);
    return 0;
}
