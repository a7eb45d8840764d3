// Who turns a frame list into pixels: the GLES 3 backend (a window's framebuffer or an
// offscreen one) or the null backend, which draws nothing and touches no GL.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/FrameList.h"
#include "engine/render/GpuSlot.h"

namespace engine::render {

class Backend {
public:
    virtual ~Backend() = default;
    /// True when frames become pixels (captures and screenshots need one that does).
    virtual bool Draws() const = 0;
    /// False when Execute reads no more than the frame's passes and commands: the renderer then
    /// counts the instances and vertices the commands cover instead of building them, and leaves
    /// those two lists empty. Views drawn into textures are always built whole.
    virtual bool ReadsFrameData() const { return true; }
    virtual void Execute(const FrameList& frame) = 0;
    /// Waits until the frames executed so far are drawn (benchmarks time the whole frame with it).
    virtual void Finish() {}
    /// The frame last executed, RGBA8, rows bottom first. Only valid before the window swaps.
    virtual bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) = 0;
    /// The epoch this backend writes into GpuSlots.
    virtual uint32_t epoch() const { return 0; }
    virtual void Retire(GpuKind /*kind*/, uint32_t /*id*/) {}
};

enum class GlTarget {
    Window,     ///< the current context's default framebuffer
    Offscreen,  ///< a framebuffer of the backend's own, sized to the screen
};

std::unique_ptr<Backend> MakeNullBackend();
/// Needs a current OpenGL ES 3.0 context (a platform window or headless context) for its whole life.
std::unique_ptr<Backend> MakeGlesBackend(GlTarget target);

}  // namespace engine::render
