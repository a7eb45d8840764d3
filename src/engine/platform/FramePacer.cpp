#include "engine/platform/FramePacer.h"

#include <algorithm>
#include <thread>

namespace engine::platform {

float FramePacer::NextFrame(int targetFps) {
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(targetFps > 0 ? 1.0 / targetFps : 1.0 / 60.0));
    if (!started_) {
        started_ = true;
        last_ = Clock::now();
        due_ = last_ + period;
        return std::chrono::duration<float>(period).count();
    }
    if (targetFps > 0) {
        std::this_thread::sleep_until(due_);
        // Aim at a fixed grid so sleep jitter does not add up, but never catch up on frames
        // that were missed altogether.
        due_ += period;
        const auto now = Clock::now();
        if (due_ < now) due_ = now + period;
    }
    const auto now = Clock::now();
    const float dt = std::chrono::duration<float>(now - last_).count();
    last_ = now;
    return std::min(dt, kMaxDeltaTime);
}

}  // namespace engine::platform
