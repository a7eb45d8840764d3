// Frame time as the game reads it. The frame loop is the only writer.
#pragma once

#include <cstdint>

namespace engine::Time {

/// Game seconds since the previous frame: the frame's real step (fixed headless; measured and
/// capped at 0.1 s in a window) times the time scale. Elapsed time, routine waits and every
/// component's motion follow it.
float DeltaTime();
/// The frame's real step, whatever the time scale: for effects that time the slow motion itself.
float UnscaledDeltaTime();
/// How fast game time runs against the frame's real step; 1 unless something slows the game.
float TimeScale();
/// Clamped to [0, 1]: game time never runs ahead of the frame. Loading a level sets it back to 1.
void SetTimeScale(float scale);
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
