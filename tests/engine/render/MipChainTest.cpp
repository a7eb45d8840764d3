// Mipmaps are made on the CPU for what the CPU uploads: the levels must be the bytes the GL's own
// generation gives, or a capture changes wherever a texture is drawn small.
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "MipChain.h"
#include "engine/platform/HeadlessContext.h"

namespace {
using namespace engine;

std::vector<uint8_t> ReadLevel(GLuint texture, int level, int width, int height) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return pixels;
}

TEST(MipChain, EveryLevelIsTheOneTheGlGenerates) {
    static std::unique_ptr<platform::HeadlessContext> context = platform::HeadlessContext::Create();
    std::mt19937 random(7);
    // Square and power-of-two, odd sides whose taps fall between texels, one-texel strips.
    const int sizes[][2] = {{64, 64}, {48, 48}, {512, 4}, {13, 7}, {100, 60}, {1, 9}, {25, 1}};
    for (const auto& [width, height] : sizes) {
        std::vector<uint8_t> base(size_t(width) * size_t(height) * 4);
        for (uint8_t& b : base) b = uint8_t(random());
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, base.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        std::vector<uint8_t> above = base, ours;
        int w = width, h = height;
        for (int level = 1; w > 1 || h > 1; ++level) {
            render::NextMipLevel(above.data(), w, h, ours);
            EXPECT_EQ(ours, ReadLevel(texture, level, w, h)) << width << " x " << height << ", level " << level;
            above = ours;
        }
        glDeleteTextures(1, &texture);
    }
}

}  // namespace
