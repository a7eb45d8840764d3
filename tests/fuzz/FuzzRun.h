// What the level fuzz targets do with a level text: load it only (most inputs, thousands a
// second) or load and play it for a few headless frames through the runner (the faults that
// only a frame finds). Any outcome is fine; a crash, a hang or a leak is not.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/CommandLine.h"
#include "app/Modules.h"
#include "app/Runner.h"
#include "engine/core/Log.h"
#include "engine/level/Level.h"
#include "engine/level/LevelManager.h"
#include "engine/reflect/ReadContext.h"
#include "engine/scene/Scene.h"

namespace fuzz {

/// The level text written where the loader reads it: a file, so that paths in it resolve
/// against a folder as they would for a player. One folder per process keeps workers apart; it is
/// memory-backed where the system has such a folder, since truncating a file on a disk mounted
/// with discard waits for the device (most of an input's time on such a disk), and removed at exit.
inline std::filesystem::path WriteLevel(std::string_view text) {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            std::error_code ec;
            const std::filesystem::path shm = "/dev/shm";
            const bool memory = std::filesystem::is_directory(shm, ec) && access(shm.c_str(), W_OK) == 0;
            path = (memory ? shm : std::filesystem::temp_directory_path()) / ("fuzz_level_" + std::to_string(getpid()));
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    const std::filesystem::path file = folder.path / "level.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));
    return file;
}

/// What a check keeps for the load that may follow it is dropped by the next check, so an input
/// would free its predecessor's and keep its own: libFuzzer takes any input that allocates more
/// than it frees for a possible leak and runs it again, then scans the heap. A check of a text
/// that parses but is no level drops what was kept and keeps nothing.
inline void DropChecked() {
    try {
        engine::Level::Check(engine::LevelSource::Embedded("fuzz level", "0"));
    } catch (const engine::LevelError&) {
    }
}

/// Registers every component type once: registering is idempotent, but looking each type up
/// again was a fiftieth of a small input.
inline void Prepare() {
    static const bool registered = (app::RegisterAllComponents(), true);
    (void)registered;
    engine::Log::SetQuiet(true);
    engine::Log::Clear();
}

/// Loads `text` as a level file and drops it again, as a level check does. A level that names no
/// file can be checked from memory (`inMemory`), without writing and reading it back.
inline void Check(std::string_view text, bool inMemory = false) {
    Prepare();
    try {
        engine::Level::Check(inMemory ? engine::LevelSource::Embedded("fuzz level", text)
                                      : engine::LevelSource::FromFile(WriteLevel(text)));
    } catch (const engine::LevelError&) {
    } catch (const engine::SceneLimitError&) {
    }
    DropChecked();
    // Lines kept past the input read as a leak to libFuzzer, which then runs the input again.
    engine::Log::Clear();
}

/// Checks a level built in memory, as a level text that names no file would be checked, without
/// writing it out and parsing it back (most of a small input's time); such a check keeps nothing.
inline void Check(const nlohmann::ordered_json& document) {
    Prepare();
    try {
        engine::Level::Check(engine::LevelSource::Embedded("fuzz level", ""), document);
    } catch (const engine::LevelError&) {
    } catch (const engine::SceneLimitError&) {
    }
    engine::Log::Clear();
}

/// Plays `text` for `frames` headless frames with a fixed seed, through the runner.
inline void Play(std::string_view text, int frames) {
    Prepare();
    app::Options options;
    options.level = WriteLevel(text).string();
    options.headless = true;
    options.frames = frames;
    options.seed = 1;
    std::ostringstream out, err;
    app::Run(options, out, err);
    // The running level (its text, assets and where its objects came from) and the level to
    // start again from stay until the next run, so a played input would keep what the one before
    // it made: a level of nothing takes their place, the same for every input, and libFuzzer no
    // longer reruns each played input (a tenth of the target's time) to see whether it leaked.
    {
        const auto nothing = engine::LevelSource::Embedded("fuzz level", R"({"format": "runner-level/1"})");
        engine::Scene scene;
        engine::Level::Load(nothing, scene);
        engine::LevelManager::SetStartLevel(nothing);
    }
    engine::Log::Clear();
}

/// FNV-1a: picks an input's mode from its bytes, so that a finding replays the same way.
inline uint64_t Hash(std::string_view bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace fuzz
