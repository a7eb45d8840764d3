// Writes what the player did as an input script that `--input` replays: each frame's delta
// time, keys held and let go, every finger's points and the gamepad stick, as the game saw them
// after sampling. The file is complete JSON after every frame, so a crash or a closed window
// still leaves a script that replays up to its last frame.
#pragma once

#include <cstdio>
#include <string>

namespace engine {

class InputRecorder {
public:
    InputRecorder() = default;
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;
    ~InputRecorder();

    /// Creates `file` and writes the run's seed and screen size; returns what went wrong ("" when
    /// fine).
    std::string Open(const std::string& file, unsigned long long seed);
    /// Call once per frame after input is sampled: writes the frame's delta time and what changed
    /// in the sampled input since the last call, then flushes.
    void RecordFrame(float time, float deltaTime);
    /// A write failed since Open (a full disk, a file removed under us).
    bool failed() const { return failed_; }

private:
    void Write(const char* text);

    std::FILE* file_ = nullptr;
    std::string frame_;  // reused: a frame's events are built here, then written at once
    bool failed_ = false;
    static constexpr int kKeys = 32;
    bool down_[kKeys] = {};
    float stick_ = 0.0f;
};

}  // namespace engine
