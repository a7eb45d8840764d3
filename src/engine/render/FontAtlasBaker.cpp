// The build's font baker: font-atlas-baker FONT OUT writes FONT's metrics, kerning and distance
// atlas as the blob Font reads for the default font, so that no start spends a quarter of a
// second in FreeType. Runs on the build machine (under the cross-compiling emulator for the
// browser build), so its bytes are those a run-time bake would give.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "FontFace.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: font-atlas-baker FONT.ttf OUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "font-atlas-baker: %s cannot be read\n", argv[1]);
        return 1;
    }
    try {
        const engine::render::FontFace face(ttf);
        const std::vector<uint8_t> blob = engine::render::WriteBaked(face);
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
        if (!out) {
            std::fprintf(stderr, "font-atlas-baker: %s cannot be written\n", argv[2]);
            return 1;
        }
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "font-atlas-baker: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
