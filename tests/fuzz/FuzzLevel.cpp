// Fuzz target: a level file loaded in-process. One input in sixteen (chosen by its bytes, so that a
// finding replays alike) is also played for 10 headless frames through the runner, as the
// command line drives it; the rest are only loaded, which keeps the loader at many runs a second.
// `--parts=DIR` first writes the default level's parts (each top-level object with what it needs)
// into DIR as seeds: the whole level is 130 KB, and mutating it costs milliseconds an input.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "FuzzRun.h"
#include "LevelParts.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    constexpr std::string_view kFlag = "--parts=";
    for (int i = 1; i < *argc; ++i) {
        const std::string_view arg = (*argv)[i];
        if (arg.rfind(kFlag, 0) != 0) continue;
        const std::filesystem::path dir(arg.substr(kFlag.size()));
        std::filesystem::create_directories(dir);
        const fuzz::Level& level = fuzz::Default();
        for (size_t r = 0; r < level.roots.size(); ++r) {
            std::vector<size_t> index;
            std::ofstream(dir / ("part_" + std::to_string(r) + ".json")) << fuzz::Part(level, {r}, index).dump();
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (fuzz::Hash(text) % 16 == 0)
        fuzz::Play(text, 10);
    else
        fuzz::Check(text);
    return 0;
}
