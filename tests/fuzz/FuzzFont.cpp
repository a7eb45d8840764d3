// Fuzz target: a font file's bytes read, laid out and baked into the distance atlas.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/render/Font.h"
#include "engine/render/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        engine::Font font("fuzz", std::vector<uint8_t>(data, data + size));
        std::vector<engine::GlyphQuad> quads;
        font.Layout("Level 1\nTAP ME \xE2\x82\xAC 0123456789 ?!", 32.0f, engine::TextAlign::Center, quads);
        (void)font.MeasureWidth("AVAWAY", 20.0f);
        (void)font.atlas();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
