// What a run may add to playing the level: the play bot, the input recording and the balance
// report, each hooked into the frame loop where it must run.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/CommandLine.h"

namespace engine {
class FrameLoop;
}

namespace app {

class RunAids {
public:
    explicit RunAids(const Options& options);
    ~RunAids();
    RunAids(const RunAids&) = delete;
    RunAids& operator=(const RunAids&) = delete;

    /// The bot and a recording need a seed to be repeatable: a run without one draws it here.
    bool NeedsSeed() const;
    /// Opens the recording; returns what went wrong ("" when fine). Call once the screen has
    /// its size and the random source its seed.
    std::string Open(std::optional<uint64_t> seed);
    /// The bot moves its finger before input is sampled: add before the engine's modules.
    void InstallBeforeModules(engine::FrameLoop& loop);
    /// The recording reads sampled input, the report the frame's outcome: add after them.
    void InstallAfterModules(engine::FrameLoop& loop);
    /// Writes the report (if asked for); returns what went wrong ("" when fine).
    std::string Close(const std::string& levelName);
    /// A recording write failed during the run.
    bool recordingFailed() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace app
