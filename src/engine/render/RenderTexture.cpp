/*
 * Keeps the program-wide active render target and stretches one texture over another pixel by
 * pixel on the CPU.
 */
#include "engine/render/RenderTexture.h"

namespace engine {
namespace {
// The slot shares ownership, so the active target stays alive until SetActive replaces it.
std::shared_ptr<RenderTexture>& ActiveSlot() {
    static std::shared_ptr<RenderTexture> active;
    return active;
}
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depthBits, std::string name)
    : Texture(width, height, std::move(name)), depthBits_(depthBits) {}

const std::shared_ptr<RenderTexture>& RenderTexture::Active() { return ActiveSlot(); }

void RenderTexture::SetActive(std::shared_ptr<RenderTexture> target) { ActiveSlot() = std::move(target); }

void Blit(const Texture& source, RenderTexture& target) {
    // Float sizes keep the division fractional: at width 4, x = 0 samples at 0.125 and x = 3 at
    // 0.875.
    const float w = float(target.width()), h = float(target.height());
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x)
            target.SetPixel(x, y, source.Sample((float(x) + 0.5f) / w, (float(y) + 0.5f) / h));
    target.Apply();
}

}  // namespace engine
