// The render module's frame work: it moves camera rigs after animators, then gathers every
// visible renderer, label, line and sprite per camera from the list its culling mask keeps
// (batched by mesh, texture and blend), adds the queued billboards and screen items, hands the
// frame to the backend and clears the render queue. A backend that reads no frame data (the
// null backend) gets the frame counted: its passes, commands and statistics as a built frame
// has them, without instances or vertices.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/render/Backend.h"

namespace engine {
class FrameLoop;
}

namespace engine::render {

/// What the last frame cost to draw.
struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    /// Cameras that drew: a view into a texture that is not shown or has not changed does not.
    int cameras = 0;
    /// Mesh renderers, sprites, lines and labels drawn (after culling), counted once per camera.
    int objects = 0;
};

/// Adds the rig hook (FramePhase::Animation) and the draw hook (FramePhase::Render). Call it
/// after every module that submits to the RenderQueue has added its hooks.
void InstallRenderer(FrameLoop& loop);

/// Replaces the backend (null: the null backend). The old one is destroyed first, while its
/// context is still current.
void UseBackend(std::unique_ptr<Backend> backend);
Backend& CurrentBackend();
/// True when frames become pixels.
bool IsDrawing();

const RenderStats& LastFrameStats();

/// Writes this frame as a PNG to `path` once it is drawn (the runner's --capture).
/// Call before FramePhase::Render. False when nothing draws in this run.
bool CaptureFrame(std::filesystem::path path);
/// A capture waits for this frame's drawing (the developer overlay keeps out of captures).
bool CapturePending();
/// The developer screenshot: `fileName` is written into the working directory at the end of
/// this frame's drawing. Names with a path separator, ".." or a NUL are refused (false), as is
/// any name while nothing draws. A symbolic link of that name is not followed: the write fails.
bool SaveScreenshot(std::string_view fileName);
/// The last drawn frame's pixels (RGBA8, rows bottom first); false when nothing draws.
bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);

/// Builds and draws one frame now (what the draw hook runs); tests may call it directly.
void RenderFrame();

}  // namespace engine::render
