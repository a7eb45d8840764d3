// The desktop (and phone) window: an SDL2 window with a current OpenGL ES 3.0 context. It
// feeds the player's keys, mouse, fingers and gamepad stick into Input and its pixel size
// into Screen. One window at a time; everything runs on the frame loop's thread (but see Open).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine::platform {

struct WindowSettings {
    int width = 540;  ///< window size in screen points (portrait by default)
    int height = 960;
    std::string title = "Runner";
    bool resizable = true;
};

/// True when a display server is announced (DISPLAY or WAYLAND_DISPLAY).
bool DisplayAvailable();

class Window {
public:
    /// Opens the window; throws std::runtime_error with SDL's reason. `onContext` runs once with
    /// the window's context current: under X11 on a thread of its own, from before the window
    /// exists until WaitForContext (the context is made before the window it draws into),
    /// elsewhere on this thread before Open returns. GL objects it makes are the context's.
    static std::unique_ptr<Window> Open(const WindowSettings& settings, const std::function<void()>& onContext = {});
    /// Waits until `onContext` is done and makes the context current on this thread, drawing
    /// into the window; throws std::runtime_error (or what `onContext` threw) when it cannot.
    /// Before anything is drawn or presented; what runs meanwhile must leave GL alone.
    void WaitForContext();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Handles pending events: input into Input, size changes into Screen.
    /// False once the player closed the window or pressed Escape.
    bool PumpEvents();
    /// Shows the frame drawn since the last call.
    void Present();
    /// Waits for the display's refresh on Present (used when the frame rate is not capped).
    void SetVsync(bool on);

    /// Drawable size in pixels (larger than the window's points on high-DPI screens).
    int pixelWidth() const;
    int pixelHeight() const;

private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::platform
