/*
 * Keeps the game clock: BeginFrame advances it and the getters read the stored result.
 */
#include "engine/core/Time.h"

#include <algorithm>

namespace engine::Time {
namespace {
float delta_ = 0.0f;
float unscaled_ = 0.0f;
float scale_ = 1.0f;
// Summed in double, so small frame steps are not rounded away as a long run grows.
double elapsed_ = 0.0;
double levelLoaded_ = 0.0;
uint64_t frames_ = 0;
int targetFps_ = -1;
}  // namespace

float DeltaTime() { return delta_; }
float UnscaledDeltaTime() { return unscaled_; }
float TimeScale() { return scale_; }
void SetTimeScale(float scale) { scale_ = std::clamp(scale, 0.0f, 1.0f); }
float Elapsed() { return float(elapsed_); }
float SinceLevelLoad() { return float(elapsed_ - levelLoaded_); }
uint64_t FrameCount() { return frames_; }
int TargetFrameRate() { return targetFps_; }
void SetTargetFrameRate(int fps) { targetFps_ = fps; }

void BeginFrame(float deltaTime) {
    unscaled_ = deltaTime;
    // A 0.02 s step at scale 0.5 gives 0.01 game seconds; at scale 0 elapsed time stands still
    // while frames still count.
    delta_ = deltaTime * scale_;
    elapsed_ += delta_;
    ++frames_;
}
// A run that reloads in the middle of a slow beat starts at full speed.
void MarkLevelLoaded() {
    levelLoaded_ = elapsed_;
    scale_ = 1.0f;
}
void Reset() {
    delta_ = 0.0f;
    unscaled_ = 0.0f;
    scale_ = 1.0f;
    elapsed_ = 0.0;
    levelLoaded_ = 0.0;
    frames_ = 0;
    targetFps_ = -1;
}
double ElapsedPrecise() { return elapsed_; }

}  // namespace engine::Time
