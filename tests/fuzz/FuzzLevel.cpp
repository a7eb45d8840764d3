// Fuzz target: a level file loaded and played for 30 headless frames in-process, through the
// runner as the command line drives it. Any exit status is fine; a crash, a hang or a leak is not.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/CommandLine.h"
#include "app/Runner.h"
#include "engine/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One folder per process, so that parallel workers never share a level file.
    static const std::filesystem::path folder = [] {
        auto dir = std::filesystem::temp_directory_path() / ("fuzz_level_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        return dir;
    }();
    const std::filesystem::path file = folder / "level.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    engine::Log::SetQuiet(true);
    engine::Log::Clear();
    app::Options options;
    options.level = file.string();
    options.headless = true;
    options.frames = 30;
    options.seed = 1;
    std::ostringstream out, err;
    app::Run(options, out, err);
    return 0;
}
