// SDL2 loads when a window or a sound device first asks for it, not with the process: it brings
// some fifty libraries of its own (X11, Wayland, PulseAudio, D-Bus, codecs...), about two thirds
// of a headless start, which never opens either. The window and the audio device call SDL as
// usual and reach these forwarders, which open the library on the first call. Without it, SDL's
// start-up calls fail and SDL_GetError says why, so a window falls back to a headless run as it
// does for any other failure to open one. A new SDL call needs its forwarder here (the link says
// so).
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {
struct Library {
    void* handle = nullptr;
    std::string problem;
};

const Library& Sdl() {
    static const Library library = [] {
        Library l;
        l.handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!l.handle) {
            const char* why = dlerror();
            l.problem = std::string("SDL2 cannot be loaded: ") + (why ? why : "libSDL2-2.0.so.0 not found");
        }
        return l;
    }();
    return library;
}

/// SDL's own function `name`, or null when the library or the function is missing.
template <class F>
F* Real(const char* name) {
    const Library& l = Sdl();
    return l.handle ? reinterpret_cast<F*>(dlsym(l.handle, name)) : nullptr;
}
}  // namespace

extern "C" {

int SDLCALL SDL_Init(Uint32 flags) {
    static auto* real = Real<decltype(SDL_Init)>("SDL_Init");
    return real ? real(flags) : -1;
}

int SDLCALL SDL_InitSubSystem(Uint32 flags) {
    static auto* real = Real<decltype(SDL_InitSubSystem)>("SDL_InitSubSystem");
    return real ? real(flags) : -1;
}

void SDLCALL SDL_Quit(void) {
    static auto* real = Real<decltype(SDL_Quit)>("SDL_Quit");
    if (real) real();
}

const char* SDLCALL SDL_GetError(void) {
    static auto* real = Real<decltype(SDL_GetError)>("SDL_GetError");
    return real ? real() : Sdl().problem.c_str();
}

SDL_bool SDLCALL SDL_SetHint(const char* name, const char* value) {
    static auto* real = Real<decltype(SDL_SetHint)>("SDL_SetHint");
    return real ? real(name, value) : SDL_FALSE;
}

char* SDLCALL SDL_getenv(const char* name) {
    static auto* real = Real<decltype(SDL_getenv)>("SDL_getenv");
    return real ? real(name) : std::getenv(name);
}

int SDLCALL SDL_strcasecmp(const char* str1, const char* str2) {
    static auto* real = Real<decltype(SDL_strcasecmp)>("SDL_strcasecmp");
    return real ? real(str1, str2) : 1;
}

int SDLCALL SDL_PollEvent(SDL_Event* event) {
    static auto* real = Real<decltype(SDL_PollEvent)>("SDL_PollEvent");
    return real ? real(event) : 0;
}

// --- windows and their GL contexts

SDL_Window* SDLCALL SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    static auto* real = Real<decltype(SDL_CreateWindow)>("SDL_CreateWindow");
    return real ? real(title, x, y, w, h, flags) : nullptr;
}

void SDLCALL SDL_DestroyWindow(SDL_Window* window) {
    static auto* real = Real<decltype(SDL_DestroyWindow)>("SDL_DestroyWindow");
    if (real) real(window);
}

void SDLCALL SDL_GetWindowSize(SDL_Window* window, int* w, int* h) {
    static auto* real = Real<decltype(SDL_GetWindowSize)>("SDL_GetWindowSize");
    if (real) real(window, w, h);
}

SDL_bool SDLCALL SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info) {
    static auto* real = Real<decltype(SDL_GetWindowWMInfo)>("SDL_GetWindowWMInfo");
    return real ? real(window, info) : SDL_FALSE;
}

const char* SDLCALL SDL_GetCurrentVideoDriver(void) {
    static auto* real = Real<decltype(SDL_GetCurrentVideoDriver)>("SDL_GetCurrentVideoDriver");
    const char* name = real ? real() : nullptr;
    return name ? name : "";
}

void SDLCALL SDL_SetWindowSize(SDL_Window* window, int w, int h) {
    static auto* real = Real<decltype(SDL_SetWindowSize)>("SDL_SetWindowSize");
    if (real) real(window, w, h);
}

int SDLCALL SDL_GL_LoadLibrary(const char* path) {
    static auto* real = Real<decltype(SDL_GL_LoadLibrary)>("SDL_GL_LoadLibrary");
    return real ? real(path) : -1;
}

int SDLCALL SDL_GL_SetAttribute(SDL_GLattr attr, int value) {
    static auto* real = Real<decltype(SDL_GL_SetAttribute)>("SDL_GL_SetAttribute");
    return real ? real(attr, value) : -1;
}

SDL_GLContext SDLCALL SDL_GL_CreateContext(SDL_Window* window) {
    static auto* real = Real<decltype(SDL_GL_CreateContext)>("SDL_GL_CreateContext");
    return real ? real(window) : nullptr;
}

void SDLCALL SDL_GL_DeleteContext(SDL_GLContext context) {
    static auto* real = Real<decltype(SDL_GL_DeleteContext)>("SDL_GL_DeleteContext");
    if (real) real(context);
}

int SDLCALL SDL_GL_MakeCurrent(SDL_Window* window, SDL_GLContext context) {
    static auto* real = Real<decltype(SDL_GL_MakeCurrent)>("SDL_GL_MakeCurrent");
    return real ? real(window, context) : -1;
}

int SDLCALL SDL_GL_SetSwapInterval(int interval) {
    static auto* real = Real<decltype(SDL_GL_SetSwapInterval)>("SDL_GL_SetSwapInterval");
    return real ? real(interval) : -1;
}

void SDLCALL SDL_GL_GetDrawableSize(SDL_Window* window, int* w, int* h) {
    static auto* real = Real<decltype(SDL_GL_GetDrawableSize)>("SDL_GL_GetDrawableSize");
    if (real) real(window, w, h);
}

void SDLCALL SDL_GL_SwapWindow(SDL_Window* window) {
    static auto* real = Real<decltype(SDL_GL_SwapWindow)>("SDL_GL_SwapWindow");
    if (real) real(window);
}

// --- gamepads

SDL_GameController* SDLCALL SDL_GameControllerOpen(int joystick_index) {
    static auto* real = Real<decltype(SDL_GameControllerOpen)>("SDL_GameControllerOpen");
    return real ? real(joystick_index) : nullptr;
}

void SDLCALL SDL_GameControllerClose(SDL_GameController* gamecontroller) {
    static auto* real = Real<decltype(SDL_GameControllerClose)>("SDL_GameControllerClose");
    if (real) real(gamecontroller);
}

SDL_Joystick* SDLCALL SDL_GameControllerGetJoystick(SDL_GameController* gamecontroller) {
    static auto* real = Real<decltype(SDL_GameControllerGetJoystick)>("SDL_GameControllerGetJoystick");
    return real ? real(gamecontroller) : nullptr;
}

SDL_JoystickID SDLCALL SDL_JoystickInstanceID(SDL_Joystick* joystick) {
    static auto* real = Real<decltype(SDL_JoystickInstanceID)>("SDL_JoystickInstanceID");
    return real ? real(joystick) : -1;
}

// --- the sound device

SDL_AudioDeviceID SDLCALL SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                              SDL_AudioSpec* obtained, int allowed_changes) {
    static auto* real = Real<decltype(SDL_OpenAudioDevice)>("SDL_OpenAudioDevice");
    return real ? real(device, iscapture, desired, obtained, allowed_changes) : 0;
}

void SDLCALL SDL_PauseAudioDevice(SDL_AudioDeviceID dev, int pause_on) {
    static auto* real = Real<decltype(SDL_PauseAudioDevice)>("SDL_PauseAudioDevice");
    if (real) real(dev, pause_on);
}

void SDLCALL SDL_CloseAudioDevice(SDL_AudioDeviceID dev) {
    static auto* real = Real<decltype(SDL_CloseAudioDevice)>("SDL_CloseAudioDevice");
    if (real) real(dev);
}

}  // extern "C"
