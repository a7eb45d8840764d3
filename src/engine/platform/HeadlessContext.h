// An OpenGL ES 3.0 context without any window (EGL, surfaceless where Mesa offers it, else a
// tiny pbuffer), for capturing frames on machines without a display. Drawing goes to the
// renderer's own framebuffer.
#pragma once

#include <memory>

namespace engine::platform {

class HeadlessContext {
public:
    /// Creates the context and makes it current; throws std::runtime_error when EGL cannot.
    static std::unique_ptr<HeadlessContext> Create();
    ~HeadlessContext();
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

private:
    struct Impl;
    explicit HeadlessContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::platform
