#include "engine/core/Time.h"

namespace engine::Time {
namespace {
float delta_ = 0.0f;
double elapsed_ = 0.0;
double levelLoaded_ = 0.0;
uint64_t frames_ = 0;
int targetFps_ = -1;
}  // namespace

float DeltaTime() { return delta_; }
float Elapsed() { return float(elapsed_); }
float SinceLevelLoad() { return float(elapsed_ - levelLoaded_); }
uint64_t FrameCount() { return frames_; }
int TargetFrameRate() { return targetFps_; }
void SetTargetFrameRate(int fps) { targetFps_ = fps; }

void BeginFrame(float deltaTime) {
    delta_ = deltaTime;
    elapsed_ += deltaTime;
    ++frames_;
}
void MarkLevelLoaded() { levelLoaded_ = elapsed_; }
void Reset() {
    delta_ = 0.0f;
    elapsed_ = 0.0;
    levelLoaded_ = 0.0;
    frames_ = 0;
    targetFps_ = -1;
}
double ElapsedPrecise() { return elapsed_; }

}  // namespace engine::Time
