// The developer overlay's drawing surface: a Dear ImGui context fed from the input module
// (pointer, wheel, keys, typed text) and drawn by the renderer's overlay triangles, so it works
// wherever the game's own input and GLES 3 drawing do (the window, a headless capture, a
// phone). One overlay at a time; everything runs on the frame loop's thread.
#pragma once

#include <memory>

namespace engine::tools {

class DevOverlay {
public:
    DevOverlay();
    ~DevOverlay();
    DevOverlay(const DevOverlay&) = delete;
    DevOverlay& operator=(const DevOverlay&) = delete;

    /// Starts an ImGui frame from this frame's input (after Input::BeginFrame); ImGui calls
    /// may follow until EndFrame.
    void BeginFrame();
    /// Finishes the frame and submits its triangles to the render queue (before the renderer
    /// draws, i.e. before its FramePhase::Render hook). Tells Input whether the overlay holds
    /// the pointer or the keyboard, so the game does not also steer by them.
    void EndFrame();

    /// The overlay's pointer is over one of its windows (or holds a widget).
    bool WantsPointer() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::tools
