#include "engine/platform/Window.h"

#include <SDL.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten/html5.h>
#else
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#endif

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/input/Input.h"

#if defined(__SANITIZE_ADDRESS__)
// The dev build's leak check: D-Bus, which SDL starts for the screen saver, keeps a buffer for
// the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace engine::platform {

bool DisplayAvailable() {
#if defined(__EMSCRIPTEN__)
    // The page's canvas.
    return true;
#endif
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

namespace {
#if !defined(__EMSCRIPTEN__)
/// An initialised display without a window system (surfaceless), which loads the GL driver (a
/// shader compiler with it) without a word to a display server; none without that platform.
EGLDisplay LoadDriver() {
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!extensions || !std::strstr(extensions, "EGL_MESA_platform_surfaceless")) return EGL_NO_DISPLAY;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return EGL_NO_DISPLAY;
    const EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    return display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor) ? display : EGL_NO_DISPLAY;
}

/// Loads the GL driver on a thread of its own while SDL starts (where SDL makes the context):
/// the driver takes as long to load as SDL takes to start, and the window's display then finds
/// it loaded.
class DriverWarmUp {
public:
    DriverWarmUp() : thread_([this] { Load(); }) {}
    ~DriverWarmUp() {
        Join();
        // The window's own display holds the driver by now.
        if (display_ != EGL_NO_DISPLAY) eglTerminate(display_);
    }
    DriverWarmUp(const DriverWarmUp&) = delete;
    DriverWarmUp& operator=(const DriverWarmUp&) = delete;

    /// Waits until the driver is loaded (or found missing); before SDL's first call into EGL.
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    void Load() { display_ = LoadDriver(); }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    std::thread thread_;
};

/// The window's context under X11, made on a thread of its own while SDL starts its video and
/// opens the window: loading the driver, making the context and what `onContext` makes with it
/// (the renderer's programs) take longer than SDL's start, and none of it needs the window,
/// which it draws into once it exists (Adopt). Over a connection to the X server of its own, so
/// that nothing here shares SDL's.
class X11Context {
public:
    explicit X11Context(std::function<void()> onContext)
        : onContext_(std::move(onContext)), thread_([this] { Make(); }) {}
    ~X11Context() {
        Decide(false);
        if (thread_.joinable()) thread_.join();
        if (context_ == EGL_NO_CONTEXT) return;
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
        eglDestroyContext(display_, context_);
        // The display stays up, as SDL's does: taking it down unloads the driver (see ~Impl).
    }
    X11Context(const X11Context&) = delete;
    X11Context& operator=(const X11Context&) = delete;

    /// Says whether SDL opens its windows under X11 after all; `onContext` runs only if so.
    /// The first word counts.
    void Decide(bool x11) {
        {
            std::lock_guard lock(mutex_);
            if (decided_) return;
            decided_ = true;
            used_ = x11;
        }
        changed_.notify_all();
    }

    /// The X visual a window needs to be drawn into by this context; 0 when there is none.
    unsigned long VisualId() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return configDone_; });
        return visual_;
    }

    /// Makes the context current on this thread, drawing into `window`; false when it cannot.
    /// What `onContext` threw is thrown here.
    bool Adopt(unsigned long window) {
        if (thread_.joinable()) thread_.join();
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        if (context_ == EGL_NO_CONTEXT) return false;
        surface_ = eglCreateWindowSurface(display_, config_, EGLNativeWindowType(window), nullptr);
        if (surface_ == EGL_NO_SURFACE) return false;
        return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
    }

    void Swap() { eglSwapBuffers(display_, surface_); }
    void SetSwapInterval(int interval) { eglSwapInterval(display_, interval); }

private:
    void Make() {
        const EGLConfig config = Configure();
        {
            std::lock_guard lock(mutex_);
            configDone_ = true;
        }
        changed_.notify_all();
        if (!config) return;
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
        const EGLContext context = eglCreateContext(display_, config, EGL_NO_CONTEXT, attributes);
        if (context == EGL_NO_CONTEXT) return;
        // Surfaceless until the window exists.
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
            eglDestroyContext(display_, context);
            return;
        }
        context_ = context;
        bool used = false;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return decided_; });
            used = used_;
        }
        try {
            if (used && onContext_) onContext_();
        } catch (...) {
            failure_ = std::current_exception();
        }
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

    /// The display and the config SDL would pick for the same attributes; null when there is none.
    EGLConfig Configure() {
        display_ = Display();
        if (display_ == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_ES_API)) return nullptr;
        const EGLint wanted[] = {EGL_SURFACE_TYPE,
                                 EGL_WINDOW_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_ES3_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_DEPTH_SIZE,
                                 24,
                                 EGL_NONE};
        EGLConfig configs[64];
        EGLint count = 0;
        if (!eglChooseConfig(display_, wanted, configs, 64, &count)) return nullptr;
        // The sizes asked for exactly, as SDL takes them; the first of those that has a visual.
        for (int pass = 0; pass < 2; ++pass)
            for (EGLint i = 0; i < count; ++i) {
                EGLint r = 0, g = 0, b = 0, a = 0, visual = 0;
                eglGetConfigAttrib(display_, configs[i], EGL_RED_SIZE, &r);
                eglGetConfigAttrib(display_, configs[i], EGL_GREEN_SIZE, &g);
                eglGetConfigAttrib(display_, configs[i], EGL_BLUE_SIZE, &b);
                eglGetConfigAttrib(display_, configs[i], EGL_ALPHA_SIZE, &a);
                eglGetConfigAttrib(display_, configs[i], EGL_NATIVE_VISUAL_ID, &visual);
                if (visual == 0 || (pass == 0 && (r != 8 || g != 8 || b != 8 || a != 8))) continue;
                config_ = configs[i];
                visual_ = (unsigned long)visual;
                return config_;
            }
        return nullptr;
    }

    /// The process's one EGL display over an X connection of its own, made once and kept (as
    /// SDL keeps its own): none when X11 or its EGL platform is missing.
    static EGLDisplay Display() {
        static const EGLDisplay display = [] {
            const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
            if (!extensions || !std::strstr(extensions, "EGL_EXT_platform_x11")) return EGL_NO_DISPLAY;
            auto getPlatformDisplay =
                reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
            // The driver first, without the X server: a new connection can wait tens of
            // milliseconds for the server's answer (after a client left, as SDL's session bus
            // helper just did), and so that wait passes while the driver loads. Kept, as the
            // X display then holds the driver anyway.
            static const EGLDisplay driver = LoadDriver();
            (void)driver;
            // libX11 is loaded already, with SDL.
            void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
            auto openDisplay = x11 ? reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay")) : nullptr;
            void* connection = openDisplay ? openDisplay(nullptr) : nullptr;
            if (!getPlatformDisplay || !connection) return EGL_NO_DISPLAY;
            const EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_X11_EXT, connection, nullptr);
            EGLint major = 0, minor = 0;
            return d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor) ? d : EGL_NO_DISPLAY;
        }();
        return display;
    }

    std::function<void()> onContext_;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLConfig config_ = nullptr;
    EGLContext context_ = EGL_NO_CONTEXT;
    EGLSurface surface_ = EGL_NO_SURFACE;
    unsigned long visual_ = 0;
    std::exception_ptr failure_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool configDone_ = false, decided_ = false, used_ = false;
    std::thread thread_;  // last: it starts once the rest is in place
};

/// Whether SDL is going to pick X11 (announced, and not overridden by SDL_VIDEODRIVER).
bool X11Expected() {
    const char* x = std::getenv("DISPLAY");
    const char* forced = SDL_getenv("SDL_VIDEODRIVER");
    return x && *x && (!forced || !*forced || SDL_strcasecmp(forced, "x11") == 0);
}
#endif
}  // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
#if !defined(__EMSCRIPTEN__)
    std::unique_ptr<X11Context> ownContext;  ///< instead of SDL's, under X11
    unsigned long xWindow = 0;               ///< what it draws into
    bool adopted = false;
#endif
    std::vector<SDL_GameController*> controllers;
    int pixelWidth = 0, pixelHeight = 0;
    int pointWidth = 1, pointHeight = 1;

    ~Impl() {
        for (SDL_GameController* c : controllers) SDL_GameControllerClose(c);
        if (context) SDL_GL_DeleteContext(context);
#if !defined(__EMSCRIPTEN__)
        ownContext.reset();
#endif
        if (window) SDL_DestroyWindow(window);
        // No SDL_Quit (and one extra GL library load in Open): unloading the GL driver makes its
        // few cached allocations look leaked to the dev build's sanitizers. The process ends right
        // after the window anyway.
    }

    void UpdateSize() {
        SDL_GL_GetDrawableSize(window, &pixelWidth, &pixelHeight);
        SDL_GetWindowSize(window, &pointWidth, &pointHeight);
        if (pointWidth < 1) pointWidth = 1;
        if (pointHeight < 1) pointHeight = 1;
        Screen::SetSize(pixelWidth, pixelHeight);
    }

    /// Window points (origin top-left) to screen pixels (origin lower-left).
    Vec2 ToPixels(int x, int y) const {
        const float sx = float(pixelWidth) / float(pointWidth), sy = float(pixelHeight) / float(pointHeight);
        return {float(x) * sx, float(pixelHeight) - float(y) * sy};
    }

    static bool KeyOf(SDL_Scancode code, Key& key) {
        switch (code) {
            case SDL_SCANCODE_A:
                key = Key::A;
                return true;
            case SDL_SCANCODE_D:
                key = Key::D;
                return true;
            case SDL_SCANCODE_LEFT:
                key = Key::Left;
                return true;
            case SDL_SCANCODE_RIGHT:
                key = Key::Right;
                return true;
            case SDL_SCANCODE_UP:
                key = Key::Up;
                return true;
            case SDL_SCANCODE_DOWN:
                key = Key::Down;
                return true;
            case SDL_SCANCODE_C:
                key = Key::C;
                return true;
            case SDL_SCANCODE_ESCAPE:
                key = Key::Escape;
                return true;
            case SDL_SCANCODE_SPACE:
                key = Key::Space;
                return true;
            case SDL_SCANCODE_RETURN:
            case SDL_SCANCODE_KP_ENTER:
                key = Key::Return;
                return true;
            case SDL_SCANCODE_F1:
                key = Key::F1;
                return true;
            case SDL_SCANCODE_BACKSPACE:
                key = Key::Backspace;
                return true;
            case SDL_SCANCODE_DELETE:
                key = Key::Delete;
                return true;
            case SDL_SCANCODE_TAB:
                key = Key::Tab;
                return true;
            case SDL_SCANCODE_HOME:
                key = Key::Home;
                return true;
            case SDL_SCANCODE_END:
                key = Key::End;
                return true;
            case SDL_SCANCODE_LCTRL:
            case SDL_SCANCODE_RCTRL:
                key = Key::Control;
                return true;
            case SDL_SCANCODE_LSHIFT:
            case SDL_SCANCODE_RSHIFT:
                key = Key::Shift;
                return true;
            case SDL_SCANCODE_M:
                key = Key::M;
                return true;
            default:
                return false;
        }
    }
};

std::unique_ptr<Window> Window::Open(const WindowSettings& settings, const std::function<void()>& onContext) {
    // EGL under X11 as on Android, and one pointer source per device (see PumpEvents).
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
#if !defined(__EMSCRIPTEN__)
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    // A real display or nothing: an announced display that is not there must fail here (the
    // runner then goes headless) instead of quietly opening an invisible window.
    // SDL_VIDEODRIVER in the environment still wins.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
#endif
    // SDL's first start of anything looks for the session bus and, where none is announced,
    // forks a helper to find one: that fork comes before the driver's thread exists (a child
    // forked while another thread holds a lock, such as the sanitizers' allocator's, hangs
    // before it can exec).
    if (SDL_Init(SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("cannot start the window system: ") + SDL_GetError());
#if !defined(__EMSCRIPTEN__)
    // Under X11 the context is the game's own, made before the window; elsewhere SDL's, with
    // the driver loaded meanwhile.
    std::unique_ptr<X11Context> ownContext;
    std::optional<DriverWarmUp> warmUp;
    if (X11Expected())
        ownContext = std::make_unique<X11Context>(onContext);
    else
        warmUp.emplace();
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0)
        throw std::runtime_error(std::string("cannot start the window system: ") + SDL_GetError());
    auto impl = std::make_unique<Impl>();
#if defined(__EMSCRIPTEN__)
    // The page sizes the canvas's backing store itself (capped pixel ratio, see PumpEvents); SDL's
    // own high-DPI and resizing would set it to the full ratio or to CSS pixels.
    Uint32 flags = 0;
#else
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (ownContext) {
        const bool x11 = SDL_strcasecmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
        ownContext->Decide(x11);
        if (const unsigned long visual = x11 ? ownContext->VisualId() : 0) {
            SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(visual).c_str());
            impl->window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                            settings.width, settings.height, flags);
            if (!impl->window) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
            // Its surface goes before the window, however this ends.
            impl->ownContext = std::move(ownContext);
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (!SDL_GetWindowWMInfo(impl->window, &info) || info.subsystem != SDL_SYSWM_X11)
                throw std::runtime_error("cannot draw into the window: it is not an X11 window");
            impl->xWindow = (unsigned long)info.info.x11.window;
            impl->UpdateSize();
            return std::unique_ptr<Window>(new Window(std::move(impl)));
        }
    }
    ownContext.reset();
    if (warmUp) warmUp->Join();
#endif
    SDL_GL_LoadLibrary(nullptr);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    impl->window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    settings.width, settings.height, flags | SDL_WINDOW_OPENGL);
    if (!impl->window) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    impl->context = SDL_GL_CreateContext(impl->window);
    if (!impl->context)
        throw std::runtime_error(std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(impl->window, impl->context);
    SDL_GL_SetSwapInterval(0);
    impl->UpdateSize();
    if (onContext) onContext();
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

void Window::WaitForContext() {
#if !defined(__EMSCRIPTEN__)
    Impl& w = *impl_;
    if (!w.ownContext || w.adopted) return;
    if (!w.ownContext->Adopt(w.xWindow))
        throw std::runtime_error("cannot draw into the window with an OpenGL ES 3.0 context");
    w.ownContext->SetSwapInterval(0);
    w.adopted = true;
#endif
}

Window::~Window() = default;

bool Window::PumpEvents() {
    Impl& w = *impl_;
    bool open = true;
#if defined(__EMSCRIPTEN__)
    // The window follows the canvas, whose backing store the page resizes with the viewport.
    int canvasWidth = 0, canvasHeight = 0;
    emscripten_get_canvas_element_size("#canvas", &canvasWidth, &canvasHeight);
    if (canvasWidth > 0 && canvasHeight > 0 && (canvasWidth != w.pixelWidth || canvasHeight != w.pixelHeight)) {
        SDL_SetWindowSize(w.window, canvasWidth, canvasHeight);
        w.UpdateSize();
    }
#endif
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                    w.UpdateSize();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                if (e.key.repeat) break;
                Key key;
                if (!Impl::KeyOf(e.key.keysym.scancode, key)) break;
                Input::SetKeyState(key, e.type == SDL_KEYDOWN);
                // A press and release between two frames still reads as down for one frame.
                if (e.type == SDL_KEYDOWN) Input::TapKey(key);
                    // A page is left by the browser's own means, not by a key.
#if !defined(__EMSCRIPTEN__)
                if (key == Key::Escape && e.type == SDL_KEYDOWN) open = false;
#endif
                break;
            }
            case SDL_MOUSEMOTION:
                // Real touch screens send fingers; the mouse events SDL makes up from them would count twice.
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                Input::SetMouse(w.ToPixels(e.motion.x, e.motion.y), (e.motion.state & SDL_BUTTON_LMASK) != 0);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                Input::SetMouse(w.ToPixels(e.button.x, e.button.y), e.type == SDL_MOUSEBUTTONDOWN);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Fingers SDL makes up from the mouse would count the mouse twice.
                if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
                const Vec2 p(e.tfinger.x * float(w.pixelWidth), (1.0f - e.tfinger.y) * float(w.pixelHeight));
                Input::SetFinger((long long)e.tfinger.fingerId, e.type != SDL_FINGERUP, p);
                break;
            }
            case SDL_TEXTINPUT:
                Input::AddTypedText(e.text.text);
                break;
            case SDL_MOUSEWHEEL:
                Input::AddScroll(float(e.wheel.y));
                break;
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) w.controllers.push_back(c);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                for (size_t i = 0; i < w.controllers.size(); ++i) {
                    SDL_Joystick* j = SDL_GameControllerGetJoystick(w.controllers[i]);
                    if (SDL_JoystickInstanceID(j) == e.cdevice.which) {
                        SDL_GameControllerClose(w.controllers[i]);
                        w.controllers.erase(w.controllers.begin() + long(i));
                        Input::SetStickX(0.0f);
                        break;
                    }
                }
                break;
            case SDL_CONTROLLERAXISMOTION:
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                    Input::SetStickX(e.caxis.value < 0 ? float(e.caxis.value) / 32768.0f
                                                       : float(e.caxis.value) / 32767.0f);
                break;
            default:
                break;
        }
    }
    return open;
}

void Window::Present() {
#if !defined(__EMSCRIPTEN__)
    if (impl_->ownContext) return impl_->ownContext->Swap();
#endif
    SDL_GL_SwapWindow(impl_->window);
}

void Window::SetVsync(bool on) {
#if !defined(__EMSCRIPTEN__)
    if (impl_->ownContext) return impl_->ownContext->SetSwapInterval(on ? 1 : 0);
#endif
    SDL_GL_SetSwapInterval(on ? 1 : 0);
}
int Window::pixelWidth() const { return impl_->pixelWidth; }
int Window::pixelHeight() const { return impl_->pixelHeight; }

}  // namespace engine::platform
