// Scenes drawn for real: a headless GLES context (Mesa's software rasteriser here) and an
// offscreen backend over a small screen, with helpers to build objects and read pixels.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/platform/HeadlessContext.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "support/SceneFixture.h"

namespace testing_support {

class RenderFixture : public SceneFixture {
protected:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 200;

    RenderFixture() {
        // Created by the first test that needs it and kept until the process ends, so every test
        // using this fixture shares one context. It has to exist before the GLES backend is made
        // below.
        static std::unique_ptr<engine::platform::HeadlessContext> context = engine::platform::HeadlessContext::Create();
        engine::Screen::SetSize(kWidth, kHeight);
        engine::render::UseBackend(engine::render::MakeGlesBackend(engine::render::GlTarget::Offscreen));
    }
    ~RenderFixture() override {
        // Lets go of the GLES backend first; the static context is still there at this point.
        engine::render::UseBackend(nullptr);
        // The screen size is global state, so the 540 x 960 that other tests count on is put back.
        engine::Screen::SetSize(540, 960);
    }

    // Only the position is set, so the camera keeps its unturned view along +Z.
    engine::Camera& MakeCamera(engine::Vec3 position, engine::Color background = {0.1f, 0.2f, 0.9f, 1.0f}) {
        engine::SceneObject& o = Make("Camera");
        o.transform().SetPosition(position);
        auto& cam = o.AddComponent<engine::Camera>();
        cam.backgroundColor = background;
        return cam;
    }

    static std::shared_ptr<engine::Material> MakeMaterial(engine::Color color,
                                                          engine::MaterialShader shader = engine::MaterialShader::Lit) {
        auto m = std::make_shared<engine::Material>("test", shader);
        m->SetColor(color);
        return m;
    }

    engine::MeshRenderer& MakeMesh(const char* primitive, engine::Vec3 position, std::shared_ptr<engine::Material> m,
                                   engine::Vec3 scale = engine::Vec3(1.0f)) {
        engine::SceneObject& o = Make(primitive);
        o.transform().SetPosition(position);
        o.transform().SetLocalScale(scale);
        auto& r = o.AddComponent<engine::MeshRenderer>();
        r.mesh = engine::Mesh::Primitive(primitive);
        r.materials = {std::move(m)};
        return r;
    }

    /// Runs one frame and reads it back.
    void Draw() {
        // The assertions below are fatal, which is why this returns void. A failure leaves only
        // this method, and the calling test runs on unless it checks for it.
        Step();
        ASSERT_TRUE(engine::render::ReadPixels(pixels_, width_, height_));
        ASSERT_EQ(width_, kWidth);
        ASSERT_EQ(height_, kHeight);
    }

    /// Pixel at screen point (x, y), origin lower-left, as 0..1 colour.
    engine::Color Pixel(float x, float y) const {
        // Points off the screen read the nearest edge pixel. Draw must have succeeded before:
        // until then the size is 0 and there are no pixels to clamp to.
        const int px = std::clamp(int(x), 0, width_ - 1), py = std::clamp(int(y), 0, height_ - 1);
        // Rows run from the bottom up, four bytes a pixel: at width 120, point (2, 1) starts at
        // byte (120 + 2) * 4 = 488.
        const size_t i = (size_t(py) * size_t(width_) + size_t(px)) * 4;
        return engine::Color(pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]) / 255.0f;
    }

    // Compares alpha as well. The default tolerance of 2.5 lets a channel differ by two byte steps
    // but not by three.
    static bool Near(engine::Color a, engine::Color b, float tolerance = 2.5f / 255.0f) {
        for (int c = 0; c < 4; ++c)
            if (std::abs(a[c] - b[c]) > tolerance) return false;
        return true;
    }

    std::vector<uint8_t> pixels_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace testing_support
