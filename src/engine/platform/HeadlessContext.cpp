/*
 * Builds an off-screen OpenGL ES 3 context through EGL and ties its life to one object. Create
 * fills an Impl step by step: display, initialisation, config, context, a surface if one is
 * needed, then makes the context current. Any step that fails throws through Fail, and the
 * half-filled Impl then releases what it already holds. In a browser build Create just throws.
 */
#include "engine/platform/HeadlessContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace engine::platform {

struct HeadlessContext::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;

    // Runs after a failed Create as well, so each handle is checked against its EGL "none" value.
    // The context is unbound first because EGL puts off destroying one that is still current.
    ~Impl() {
        if (display == EGL_NO_DISPLAY) return;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
        // No eglTerminate: a later context in the same process (tests make several) reuses the
        // initialised display, and the driver stays loaded until exit.
    }
};

#if defined(__EMSCRIPTEN__)
// A page draws into its canvas; the browser's EGL has neither pbuffers nor platforms.
std::unique_ptr<HeadlessContext> HeadlessContext::Create() {
    throw std::runtime_error("headless rendering: not in a browser");
}
#else
namespace {
// eglGetError reports only the latest EGL call on this thread, so call this right after the
// failure. An empty config list is no EGL error and shows as 0x3000, EGL_SUCCESS.
[[noreturn]] void Fail(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", unsigned(eglGetError()));
    throw std::runtime_error(std::string("headless rendering: ") + what + " (EGL error " + code + ")");
}

// The spaces around both strings make only whole names match: "EGL_KHR_surfaceless" is not found
// in a list holding just "EGL_KHR_surfaceless_context". A null list, which EGL returns when it has
// no client extensions, counts as empty.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const std::string all = std::string(" ") + list + " ";
    return all.find(std::string(" ") + name + " ") != std::string::npos;
}
}  // namespace

std::unique_ptr<HeadlessContext> HeadlessContext::Create() {
    auto impl = std::make_unique<Impl>();
    // Surfaceless needs no display server at all; without it, the default display and a pbuffer.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    bool surfaceless = false;
    if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            impl->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            surfaceless = impl->display != EGL_NO_DISPLAY;
        }
    }
    if (impl->display == EGL_NO_DISPLAY) impl->display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (impl->display == EGL_NO_DISPLAY) Fail("no EGL display");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(impl->display, &major, &minor)) {
        // Clearing the display makes ~Impl return at once, with no calls on a display that was
        // never initialised.
        impl->display = EGL_NO_DISPLAY;
        Fail("EGL does not initialise");
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) Fail("no OpenGL ES API");
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(impl->display, configAttributes, &config, 1, &count) || count == 0) Fail("no ES 3 config");
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    impl->context = eglCreateContext(impl->display, config, EGL_NO_CONTEXT, contextAttributes);
    if (impl->context == EGL_NO_CONTEXT) Fail("no OpenGL ES 3.0 context");
    const bool noSurfaceNeeded =
        surfaceless || HasExtension(eglQueryString(impl->display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    if (!noSurfaceNeeded) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        impl->surface = eglCreatePbufferSurface(impl->display, config, pbufferAttributes);
        if (impl->surface == EGL_NO_SURFACE) Fail("no pbuffer surface");
    }
    // Without a pbuffer, surface is still EGL_NO_SURFACE here, which the surfaceless extension
    // allows.
    if (!eglMakeCurrent(impl->display, impl->surface, impl->surface, impl->context)) Fail("context not current");
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<HeadlessContext>(new HeadlessContext(std::move(impl)));
}
#endif

HeadlessContext::HeadlessContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, as unique_ptr needs to delete it.
HeadlessContext::~HeadlessContext() = default;

}  // namespace engine::platform
