// The frame builder draws only what a camera can see: renderers outside its view volume cost no
// draw work (counted in the frame's statistics, so no pixels are needed).
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "support/SceneFixture.h"

namespace {
using namespace engine;

class Culling : public testing_support::SceneFixture {};

TEST_F(Culling, OnlyRenderersInsideTheViewVolumeAreDrawn) {
    // A camera at the origin looking along +Z, 60 degrees high on the 540 x 960 screen (5.8 up
    // and 3.25 across at z = 10), clipping at 0.3 and 100.
    Camera& cam = Make("Camera").AddComponent<Camera>();
    cam.farClip = 100.0f;
    struct Case {
        const char* what;
        Vec3 at;
        bool seen;
    };
    const Case cases[] = {
        {"straight ahead", {0, 0, 10}, true},
        {"straddling the left edge", {-3.5f, 0, 10}, true},
        {"behind the camera", {0, 0, -10}, false},
        {"far to the left", {-40, 0, 10}, false},
        {"above the view", {0, 30, 10}, false},
        {"beyond the far plane", {0, 0, 150}, false},
        {"in front of the near plane, beside the camera", {3, 0, 0}, false},
    };
    auto shared = std::make_shared<Material>("shared");
    int seen = 0;
    for (const Case& c : cases) {
        SceneObject& o = Make(c.what);
        o.transform().SetPosition(c.at);
        auto& r = o.AddComponent<MeshRenderer>();
        r.mesh = Mesh::Primitive("box");
        r.materials = {shared};
        seen += c.seen;
    }
    // Sprites go through the same test.
    Make("sprite ahead").AddComponent<SpriteRenderer>().transform().SetPosition({1, 0, 10});
    Make("sprite behind").AddComponent<SpriteRenderer>().transform().SetPosition({1, 0, -10});
    Step();
    const render::RenderStats& stats = render::LastFrameStats();
    EXPECT_EQ(stats.objects, seen + 1);
    EXPECT_EQ(stats.triangles, seen * 12 + 2);
}

}  // namespace
