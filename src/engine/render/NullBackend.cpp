// The backend of headless runs that capture nothing: the frame is counted but never drawn, and
// no GL library is touched.
#include "engine/render/Backend.h"

namespace engine::render {
namespace {
class NullBackend final : public Backend {
public:
    bool Draws() const override { return false; }
    bool ReadsFrameData() const override { return false; }
    void Execute(const FrameList&) override {}
    bool ReadPixels(std::vector<uint8_t>&, int&, int&) override { return false; }
};
}  // namespace

std::unique_ptr<Backend> MakeNullBackend() { return std::make_unique<NullBackend>(); }

}  // namespace engine::render
