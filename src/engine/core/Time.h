// Frame time as the game reads it. The frame loop is the only writer.
#pragma once

#include <cstdint>

namespace engine::Time {

/// Seconds since the previous frame (fixed headless; measured and capped at 0.1 s in a window).
float DeltaTime();
/// Seconds since the run started.
float Elapsed();
/// Seconds since the current level was loaded.
float SinceLevelLoad();
/// Frames started since the run began (the first frame is 1).
uint64_t FrameCount();
/// Frames per second the windowed loop is held to; <= 0 means no cap.
int TargetFrameRate();
void SetTargetFrameRate(int fps);

/// Frame loop only.
void BeginFrame(float deltaTime);
void MarkLevelLoaded();
void Reset();
/// Exact running time in double precision, for the routine scheduler.
double ElapsedPrecise();

}  // namespace engine::Time
