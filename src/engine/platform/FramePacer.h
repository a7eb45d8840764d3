// Holds a windowed loop to a frame rate and measures each frame's time.
#pragma once

#include <chrono>

namespace engine::platform {

class FramePacer {
public:
    /// The longest frame time handed to the game: a stall (a dragged window, a breakpoint)
    /// never turns into one huge step.
    static constexpr float kMaxDeltaTime = 0.1f;

    /// Sleeps until the next frame is due at `targetFps` (<= 0: no wait) and returns the
    /// seconds since the previous call, at most kMaxDeltaTime (the first call: one frame's worth).
    float NextFrame(int targetFps);

private:
    using Clock = std::chrono::steady_clock;
    bool started_ = false;
    Clock::time_point last_;
    Clock::time_point due_;
};

}  // namespace engine::platform
