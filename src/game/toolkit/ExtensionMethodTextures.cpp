// Texture helpers of ExtensionMethod: copies through render targets, resizing, sampling.
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/render/RenderTexture.h"
#include "game/toolkit/ExtensionMethod.h"
#include "game/toolkit/GameMath.h"

namespace game {
using namespace engine;

namespace {
// Shared guard of ScaleTexture and TexResize: it runs before either allocates a texture of the
// requested size, so a zero or negative side ends in an exception that names the caller.
void CheckSize(const char* what, int width, int height) {
    if (width < 1 || height < 1)
        throw std::out_of_range(std::string(what) + ": a texture of " + std::to_string(width) + " x " +
                                std::to_string(height) + " pixels");
}
}  // namespace

std::shared_ptr<Texture> ExtensionMethod::ScaleTexture(std::shared_ptr<RenderTexture> renTex, int targetWidth,
                                                       int targetHeight) {
    if (!renTex) throw std::out_of_range("ScaleTexture: no render texture");
    CheckSize("ScaleTexture", targetWidth, targetHeight);
    const int width = renTex->width(), height = renTex->height();
    auto src = std::make_shared<Texture>(width, height);
    // ReadPixels copies from the active render target, so renTex has to be made active before the
    // read.
    RenderTexture::SetActive(renTex);
    src->ReadPixels(0, 0, width, height, 0, 0);
    src->Apply();
    auto dst = std::make_shared<Texture>(targetWidth, targetHeight);
    const float stepX = 1.0f / float(targetWidth), stepY = 1.0f / float(targetHeight);
    // One index walks the target row by row: with a target width of 4, i = 6 is x = 2, y = 1. Its
    // columns sample the source at 0, 0.25, 0.5 and 0.75.
    for (int i = 0; i < targetWidth * targetHeight; ++i) {
        const int x = i % targetWidth, y = i / targetWidth;
        dst->SetPixel(x, y, src->GetPixelBilinear(float(x) * stepX, float(y) * stepY));
    }
    dst->Apply();
    return dst;
}

std::shared_ptr<Texture> ExtensionMethod::TexResize(const Texture& texture, int sizeX, int sizeY) {
    CheckSize("TexResize", sizeX, sizeY);
    auto rt = std::make_shared<RenderTexture>(sizeX, sizeY, 24);
    rt->filter = TextureFilter::Point;
    RenderTexture::SetActive(rt);
    Blit(texture, *rt);
    auto t = std::make_shared<Texture>(sizeX, sizeY);
    t->filter = TextureFilter::Point;
    // Reads what Blit has just drawn: rt is still the active target here.
    t->ReadPixels(0, 0, sizeX, sizeY, 0, 0);
    t->Apply();
    return t;
}

Color ExtensionMethod::GetPixelFromUV(Vec2 texCoord, const Texture& tex) {
    // Scales to pixels and then rounds, so with a width of 4 a coordinate of 0.625 gives 2.5 and
    // picks column 2, while 0.875 gives 3.5 and picks 4.
    const float x = RoundHalfEven(texCoord.x * float(tex.width()));
    const float y = RoundHalfEven(texCoord.y * float(tex.height()));
    // Written as negated comparisons so that NaN fails them too. The limit stays below the largest
    // int, because converting a float that int cannot hold is undefined.
    if (!(std::fabs(x) < 1e9f) || !(std::fabs(y) < 1e9f))
        throw std::out_of_range("GetPixelFromUV: texture coordinates far outside the texture");
    return tex.GetPixel(int(x), int(y));
}

std::shared_ptr<Texture> ExtensionMethod::toTexture2D(const Texture& mainTex) {
    const int width = mainTex.width(), height = mainTex.height();
    auto t = std::make_shared<Texture>(width, height);
    // Remembered before SetActive replaces it, so that the caller's render target can be put back
    // after the read.
    const std::shared_ptr<RenderTexture> previous = RenderTexture::Active();
    auto rt = std::make_shared<RenderTexture>(width, height, 32);
    Blit(mainTex, *rt);
    RenderTexture::SetActive(rt);
    t->ReadPixels(0, 0, rt->width(), rt->height(), 0, 0);
    t->Apply();
    RenderTexture::SetActive(previous);
    return t;
}

}  // namespace game
