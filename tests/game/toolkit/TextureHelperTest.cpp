/*
 * Checks the ExtensionMethod helpers that read, scale and copy textures, and the file name
 * CapScreenShot builds. Each texture test fills a small source whose colours encode their own
 * coordinates, runs a helper, and compares single pixels with the source pixels they come from.
 * The active render target is static state that the helpers change, so the tests also check which
 * target each one leaves behind, and the fixture clears it afterwards.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/render/RenderTexture.h"
#include "game/toolkit/CapScreenShot.h"
#include "game/toolkit/ExtensionMethod.h"

using namespace engine;
using game::ExtensionMethod;

namespace {
// Allows one and a half steps of an 8-bit channel, so rounding to 8 bits does not fail a match.
bool Near(Color a, Color b) { return glm::all(glm::lessThanEqual(glm::abs(a - b), Color(1.5f / 255.0f))); }

/// Pixel (x, y) holds (x / 10, y / 10, 0.5, 1).
template <typename T>
std::shared_ptr<T> Coordinates(int w, int h) {
    auto t = std::make_shared<T>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel(x, y, Color(float(x) / 10.0f, float(y) / 10.0f, 0.5f, 1));
    return t;
}

class TextureHelperTest : public ::testing::Test {
protected:
    // Active() outlives a test, so a target left set here would carry over into the next one.
    ~TextureHelperTest() override { RenderTexture::SetActive(nullptr); }
};
}  // namespace

TEST_F(TextureHelperTest, GetPixelFromUVRoundsHalvesToEven) {
    auto tex = Coordinates<Texture>(3, 3);
    EXPECT_EQ(ExtensionMethod::GetPixelFromUV({0.5f, 0.5f}, *tex), tex->GetPixel(2, 2)) << "1.5 rounds to 2";
    // 0.1 x 3 = 0.3 rounds down to row 0.
    EXPECT_EQ(ExtensionMethod::GetPixelFromUV({0.0f, 0.1f}, *tex), tex->GetPixel(0, 0));
    // 1 x 3 = 3 is one past the last pixel: the wrap decides.
    EXPECT_EQ(ExtensionMethod::GetPixelFromUV({1.0f, 0.0f}, *tex), tex->GetPixel(0, 0));
    // With clamping, the same index 3 stops at the last column, 2.
    tex->wrap = TextureWrap::Clamp;
    EXPECT_EQ(ExtensionMethod::GetPixelFromUV({1.0f, 0.0f}, *tex), tex->GetPixel(2, 0));
}

TEST_F(TextureHelperTest, ScaleTextureSamplesAtPixelCornersAndLeavesTheSourceActive) {
    auto source = Coordinates<RenderTexture>(4, 1);
    auto same = ExtensionMethod::ScaleTexture(source, 4, 1);
    ASSERT_EQ(same->width(), 4);
    // Each pixel is the mean of itself and its left neighbour (the wrap brings in the last one).
    for (int x = 0; x < 4; ++x)
        EXPECT_TRUE(Near(same->GetPixel(x, 0), (source->GetPixel((x + 3) % 4, 0) + source->GetPixel(x, 0)) * 0.5f))
            << x;
    EXPECT_EQ(RenderTexture::Active(), source);

    // Pixel 1 of 2 samples at u = 1/2, which is 2 on a source 4 wide: the border of pixels 1 and
    // 2, hence their mean.
    auto half = ExtensionMethod::ScaleTexture(source, 2, 1);
    EXPECT_TRUE(Near(half->GetPixel(1, 0), (source->GetPixel(1, 0) + source->GetPixel(2, 0)) * 0.5f));
}

TEST_F(TextureHelperTest, TexResizeAndToTexture2DCopyThroughRenderTargets) {
    auto source = Coordinates<Texture>(2, 2);
    // Point filtering keeps enlarged pixels unblended, so each can be compared with one source
    // pixel.
    source->filter = TextureFilter::Point;
    auto big = ExtensionMethod::TexResize(*source, 4, 6);
    ASSERT_EQ(big->width(), 4);
    ASSERT_EQ(big->height(), 6);
    EXPECT_EQ(big->filter, TextureFilter::Point);
    // The centre of pixel (1, 2) in 4 x 6 falls at (0.75, 0.83) in the 2 x 2 source, inside pixel
    // (0, 0).
    EXPECT_TRUE(Near(big->GetPixel(1, 2), source->GetPixel(0, 0)));
    EXPECT_TRUE(Near(big->GetPixel(3, 5), source->GetPixel(1, 1)));
    const std::shared_ptr<RenderTexture> left = RenderTexture::Active();
    ASSERT_TRUE(left) << "the resize target stays active";
    EXPECT_EQ(left->width(), 4);

    auto copy = ExtensionMethod::toTexture2D(*source);
    ASSERT_EQ(copy->width(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_TRUE(Near(copy->GetPixel(x, y), source->GetPixel(x, y)));
    EXPECT_EQ(RenderTexture::Active(), left) << "toTexture2D puts the target back";

    // Zero and negative sizes both throw.
    EXPECT_THROW(ExtensionMethod::TexResize(*source, 0, 4), std::out_of_range);
    EXPECT_THROW(ExtensionMethod::ScaleTexture(Coordinates<RenderTexture>(2, 2), 4, -1), std::out_of_range);
}

// Hundredths are cut, not rounded: 0.009 s gives 0.9 and prints 0. Seven digits print in full, so
// 9999998 is written out, while 100000 s makes 10000000, one digit more, and turns to exponent
// form.
TEST(CapScreenShot, FileNameFromScreenSizeAndHundredthsSinceStart) {
    const struct {
        int w, h;
        float seconds;
        const char* name;
    } cases[] = {
        {1080, 1920, 12.345f, "1080X1920 1234.png"},
        {540, 960, 0.0f, "540X960 0.png"},
        {540, 960, 0.009f, "540X960 0.png"},
        {1080, 1920, 99999.98f, "1080X1920 9999998.png"},
        {1080, 1920, 100000.0f, "1080X1920 1E+07.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(game::CapScreenShot::FileName(c.w, c.h, c.seconds), c.name) << c.seconds;
}
