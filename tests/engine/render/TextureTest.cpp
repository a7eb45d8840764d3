// Texture pixels on the CPU: sampling, render targets, read-back and blits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Backend.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"

namespace {
using namespace engine;

bool Near(Color a, Color b, float eps = 1.0f / 255.0f) {
    return glm::all(glm::lessThanEqual(glm::abs(a - b), Color(eps)));
}

/// Pixel (x, y) holds (x / 10, y / 10, 0, 1): every pixel tells where it is.
void FillCoordinates(Texture& t) {
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) t.SetPixel(x, y, Color(float(x) / 10.0f, float(y) / 10.0f, 0, 1));
}

class TextureTest : public ::testing::Test {
protected:
    ~TextureTest() override { RenderTexture::SetActive(nullptr); }
};

TEST_F(TextureTest, BilinearSamplesBlendNeighboursAroundPixelCentres) {
    Texture t(4, 2);
    FillCoordinates(t);
    // A pixel's centre gives the pixel itself; the corner between four pixels their mean.
    EXPECT_TRUE(Near(t.GetPixelBilinear(1.5f / 4, 0.5f / 2), t.GetPixel(1, 0)));
    EXPECT_TRUE(Near(t.GetPixelBilinear(2.0f / 4, 1.0f / 2), Color(0.15f, 0.05f, 0, 1)));
    // Below the first centre the neighbour comes from the wrap: the last column under Repeat...
    EXPECT_TRUE(Near(t.GetPixelBilinear(0, 0.5f / 2), Color(0.15f, 0, 0, 1)));
    // ...the first one itself under Clamp.
    t.wrap = TextureWrap::Clamp;
    EXPECT_TRUE(Near(t.GetPixelBilinear(0, 0.5f / 2), Color(0, 0, 0, 1)));
    t.filter = TextureFilter::Point;
    EXPECT_TRUE(Near(t.Sample(0.99f, 0.99f), t.GetPixel(3, 1)));
}

/// A PNG's bytes with the given chunks after the signature: {type, data, claimed length}.
struct Chunk {
    std::string type;
    std::string data;
    int64_t length = -1;  ///< what the chunk claims; -1: the size of `data`
};
std::string Png(const std::vector<Chunk>& chunks) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    const auto be32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xff);
    };
    for (const Chunk& c : chunks) {
        be32(uint32_t(c.length < 0 ? int64_t(c.data.size()) : c.length));
        out += c.type + c.data;
        be32(0);  // the CRC: never checked before decoding
    }
    return out;
}
std::string Header(uint32_t w, uint32_t h) {
    std::string ihdr;
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) ihdr += char((v >> shift) & 0xff);
    return ihdr + std::string("\x08\x06\x00\x00\x00", 5);
}

TEST_F(TextureTest, PngHeaderIsCheckedBeforeTheDecoderAllocates) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* problem;  ///< "" when the header is acceptable
    };
    const Case cases[] = {
        {"a JPEG", "\xff\xd8\xff\xe0", "is not a PNG image"},
        {"no header chunk", Png({{"IDAT", "x"}}), "is not a readable PNG image (no header)"},
        {"too wide", Png({{"IHDR", Header(4097, 1)}, {"IEND", ""}}),
         "is 4097 x 1 pixels; images may have at most 4096"},
        {"no height", Png({{"IHDR", Header(1, 0)}, {"IEND", ""}}), "is 1 x 0 pixels"},
        // 80 bytes that claim a 2 GB data chunk: the decoder would allocate it first.
        {"data chunk past the end", Png({{"IHDR", Header(1, 1)}, {"IDAT", "abc", 0x7ffffff0}, {"IEND", ""}}),
         "a chunk runs past the end of the file"},
        {"largest image", Png({{"IHDR", Header(4096, 4096)}, {"IDAT", "abc"}, {"IEND", ""}}), ""},
        {"trailing bytes after the end", Png({{"IHDR", Header(2, 3)}, {"IEND", ""}}) + "junk", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int w = 0, h = 0;
        std::string problem;
        EXPECT_EQ(ReadPngHeader(c.bytes, w, h, problem), *c.problem == 0);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
    int w = 0, h = 0;
    std::string problem;
    ASSERT_TRUE(ReadPngHeader(Png({{"IHDR", Header(2, 3)}, {"IEND", ""}}), w, h, problem));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 3);
}

TEST_F(TextureTest, ReadPixelsCopiesFromTheActiveRenderTexture) {
    auto target = std::make_shared<RenderTexture>(3, 3, 24);
    FillCoordinates(*target);
    RenderTexture::SetActive(target);
    Texture t(4, 4);
    ASSERT_TRUE(t.ReadPixels(1, 1, 2, 2, 0, 2));
    EXPECT_TRUE(Near(t.GetPixel(0, 2), target->GetPixel(1, 1)));
    EXPECT_TRUE(Near(t.GetPixel(1, 3), target->GetPixel(2, 2)));
    EXPECT_EQ(t.GetPixel(0, 0), Color(0)) << "outside the rectangle nothing changes";
    // A rectangle hanging over either edge copies what lies inside both.
    EXPECT_TRUE(t.ReadPixels(2, 2, 5, 5, 3, 3));
    EXPECT_TRUE(Near(t.GetPixel(3, 3), target->GetPixel(2, 2)));

    // The screen is the target when none is set; the null backend has no frame to give.
    RenderTexture::SetActive(nullptr);
    render::UseBackend(nullptr);
    EXPECT_FALSE(t.ReadPixels(0, 0, 1, 1, 0, 0));
}

TEST_F(TextureTest, BlitStretchesTheSourceWithItsOwnFilter) {
    Texture source(2, 1);
    source.SetPixel(0, 0, Color(1, 0, 0, 1));
    source.SetPixel(1, 0, Color(0, 0, 1, 1));
    source.filter = TextureFilter::Point;
    RenderTexture target(4, 2);
    const uint32_t version = target.version();
    Blit(source, target);
    EXPECT_GT(target.version(), version) << "applied";
    EXPECT_TRUE(Near(target.GetPixel(1, 1), Color(1, 0, 0, 1)));
    EXPECT_TRUE(Near(target.GetPixel(2, 0), Color(0, 0, 1, 1)));
    // Bilinear over a clamped source: the inner pixels blend a quarter of the way across.
    source.filter = TextureFilter::Linear;
    source.wrap = TextureWrap::Clamp;
    Blit(source, target);
    EXPECT_TRUE(Near(target.GetPixel(0, 0), Color(1, 0, 0, 1)));
    EXPECT_TRUE(Near(target.GetPixel(1, 0), Color(0.75f, 0, 0.25f, 1)));
}

}  // namespace

TEST(TexturePatterns, EachNewPatternPutsItsTwoColoursWhereItsShapeSays) {
    const Color a(0, 0, 0, 1), b(1, 1, 1, 1);
    struct Case {
        const char* kind;
        int count;
        float fill;
        std::vector<Vec2> onA, onB;  // texture coordinates of pixels that show (nearly) a, or b
    };
    const Case cases[] = {
        // Seams between boards (v = k / count) are b; the middle of a board is close to a.
        {"planks", 4, 0.1f, {{0.3f, 0.125f}}, {{0.3f, 0.003f}, {0.7f, 0.502f}}},
        // Grout runs along every tile border; a tile's middle is close to a.
        {"tiles", 4, 0.2f, {{0.125f, 0.125f}, {0.625f, 0.875f}}, {{0.0f, 0.4f}, {0.5f, 0.6f}}},
        // Clear middle, full colour at the border.
        {"edges", 1, 0.3f, {{0.5f, 0.5f}, {0.3f, 0.6f}}, {{0.002f, 0.5f}, {0.5f, 0.998f}}},
        // A point straight up, the notch beside it and the corners clear.
        {"star",
         1,
         1.0f,
         {{0.02f, 0.02f}, {0.5f + 0.28f * 0.588f, 0.5f + 0.28f * 0.809f}},
         {{0.5f, 0.5f}, {0.5f, 0.95f}}},
    };
    for (const Case& c : cases) {
        const auto t = Texture::Procedural(c.kind, 128, 128, a, b, c.count, c.fill);
        ASSERT_NE(t, nullptr) << c.kind;
        auto at = [&](Vec2 uv) { return t->GetPixel(int(uv.x * 127.0f + 0.5f), int(uv.y * 127.0f + 0.5f)); };
        // Boards and tiles take their own shade, up to about a quarter of the way to b.
        for (Vec2 uv : c.onA) EXPECT_LT(at(uv).r, 0.3f) << c.kind << " at " << uv.x << ", " << uv.y;
        for (Vec2 uv : c.onB) EXPECT_GT(at(uv).r, 0.9f) << c.kind << " at " << uv.x << ", " << uv.y;
    }
}

TEST(TexturePatterns, BoardsDoNotAllShareOneShade) {
    const auto t = Texture::Procedural("planks", 64, 64, Color(0, 0, 0, 1), Color(1, 1, 1, 1), 8, 0.05f);
    float lowest = 1.0f, highest = 0.0f;
    for (int row = 0; row < 8; ++row) {
        const float r = t->GetPixel(16, row * 8 + 4).r;
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_GT(highest - lowest, 0.05f) << "a floor of one flat colour reads as a plastic sheet";
}

TEST(TexturePatterns, TexturesOfOnePatternShareItsPixelsUntilOneIsWritten) {
    // Two loads of one level ask for the same pattern; a camera drawing into one of them (or a
    // component writing pixels) must not change what the other shows.
    const Color a(0.2f, 0.4f, 0.6f, 1.0f), b(1, 1, 1, 1);
    const auto first = Texture::Procedural("checker", 8, 8, a, b, 2, 0.5f, "first");
    const auto second = Texture::Procedural("checker", 8, 8, a, b, 2, 0.5f, "second");
    const auto other = Texture::Procedural("checker", 8, 8, a, b, 4, 0.5f, "other");
    const Texture& firstView = *first;
    const Texture& secondView = *second;
    EXPECT_EQ(firstView.data(), secondView.data()) << "one set of pixels for one pattern";
    EXPECT_NE(static_cast<const Texture&>(*other).data(), firstView.data()) << "another count is another pattern";
    EXPECT_EQ(second->name(), "second");

    const Color before = second->GetPixel(0, 0);
    first->SetPixel(0, 0, Color(1, 0, 0, 1));
    first->data()[4] = 7;
    EXPECT_EQ(second->GetPixel(0, 0), before);
    EXPECT_NE(firstView.data(), secondView.data());
    EXPECT_EQ(first->GetPixel(0, 0), Color(1, 0, 0, 1));

    // A copy shares what its source shows, and detaches on its own first write too.
    Texture copy(*second);
    copy.SetPixel(1, 1, Color(0, 1, 0, 1));
    EXPECT_NE(second->GetPixel(1, 1), copy.GetPixel(1, 1));
    EXPECT_EQ(Texture::Procedural("checker", 8, 8, a, b, 2, 0.5f)->GetPixel(1, 1), second->GetPixel(1, 1));
}

namespace {
/// Says frames become pixels, so that generated patterns are made ahead; draws nothing.
class DrawingBackend final : public render::Backend {
public:
    bool Draws() const override { return true; }
    void Execute(const render::FrameList&) override {}
    bool ReadPixels(std::vector<uint8_t>&, int&, int&) override { return false; }
};
}  // namespace

TEST(TexturePatterns, PatternsMadeAheadForDrawingHoldWhatAPatternMadeOnReadHolds) {
    struct Case {
        const char* kind;
        int count;
        float fill;
    };
    const Case cases[] = {{"planks", 6, 0.08f}, {"tiles", 5, 0.15f}, {"star", 1, 0.9f},    {"chevrons", 4, 0.4f},
                          {"edges", 1, 0.3f},   {"disc", 1, 0.7f},   {"checker", 8, 0.5f}, {"stripes", 9, 0.2f}};
    const Color a(0.1f, 0.3f, 0.5f, 1.0f), b(0.9f, 0.8f, 0.2f, 0.6f);
    const int side = 192;
    const size_t bytes = size_t(side) * side * 4;
    auto make = [&](const Case& c) { return Texture::Procedural(c.kind, side, side, a, b, c.count, c.fill); };

    // Nothing draws: each pattern is made when it is first read.
    std::vector<std::vector<uint8_t>> expected;
    for (const Case& c : cases) {
        const std::shared_ptr<const Texture> t = make(c);
        expected.emplace_back(t->data(), t->data() + bytes);
    }

    render::UseBackend(std::make_unique<DrawingBackend>());
    std::vector<std::shared_ptr<const Texture>> made;
    for (const Case& c : cases) {
        made.push_back(make(c));
        // Dropped before anyone reads it: whoever makes patterns ahead must not touch it.
        make({c.kind, c.count + 1, c.fill});
    }
    // Read from the last: the reader makes what the maker has not reached, waits for the one it
    // is at, and finds the rest made.
    for (size_t i = std::size(cases); i-- > 0;) {
        const uint8_t* pixels = made[i]->data();
        EXPECT_TRUE(std::equal(pixels, pixels + bytes, expected[i].begin())) << cases[i].kind;
    }
    render::UseBackend(nullptr);
}
