// The frame builder draws only what a camera can see: renderers outside its view volume cost no
// draw work (counted in the frame's statistics, so no pixels are needed).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextLabel.h"
#include "engine/render/Texture.h"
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
    // Sprites, world labels, lines and billboards go through the same test.
    Make("sprite ahead").AddComponent<SpriteRenderer>().transform().SetPosition({1, 0, 10});
    Make("sprite behind").AddComponent<SpriteRenderer>().transform().SetPosition({1, 0, -10});
    for (const float z : {10.0f, -10.0f}) {
        auto& label = Make("label").AddComponent<TextLabel>();
        label.text = "AB";
        label.transform().SetPosition({-1, 1, z});
    }
    for (const float z : {10.0f, -10.0f}) {
        auto& line = Make("line").AddComponent<LineRenderer>();
        line.points = {{-1, -2, z}, {1, -2, z}};
    }
    // A wide band reaches into the view from points just below it (5.8 down at z = 10).
    auto& wide = Make("wide line").AddComponent<LineRenderer>();
    wide.points = {{-1, -6.5f, 10}, {1, -6.5f, 10}};
    wide.width = 2.0f;
    RenderQueue::Submit(Billboard{.position = {0, -1, 10}});
    RenderQueue::Submit(Billboard{.position = {0, -1, -10}});
    // One straddling the bottom edge (5.8 down at z = 10) by less than its half size.
    RenderQueue::Submit(Billboard{.position = {0, -6.2f, 10}, .size = 1.0f});
    Step();
    const render::RenderStats& stats = render::LastFrameStats();
    EXPECT_EQ(stats.objects, seen + 4);
    EXPECT_EQ(stats.triangles, seen * 12 + 2 + 4 + 2 * 2 + 2 * 2);
}

// A camera walks the renderers its layers hold and that are switched on: the list it keeps
// follows every switch, layer move and destruction, and a change of its mask.
TEST_F(Culling, ACameraSeesWhatItsLayersHoldAsTheyChange) {
    constexpr int kSeen = 5, kHidden = 6;
    Camera& cam = Make("Camera").AddComponent<Camera>();
    cam.cullingMask = LayerMask::Of(kSeen);
    SceneObject& group = Make("group");
    std::vector<SceneObject*> boxes;
    for (int i = 0; i < 4; ++i) {
        SceneObject& o = Make("box", &group);
        o.SetLayer(kSeen);
        o.transform().SetPosition({float(i) - 1.5f, 0, 10});
        o.AddComponent<MeshRenderer>().mesh = Mesh::Primitive("box");
        boxes.push_back(&o);
    }
    SceneObject& sprite = Make("sprite");
    sprite.SetLayer(kHidden);
    sprite.transform().SetPosition({0, 1, 10});
    sprite.AddComponent<SpriteRenderer>();
    struct Case {
        const char* what;
        std::function<void()> change;
        int seen;
    };
    const Case cases[] = {
        {"as built", [] {}, 4},
        {"one switched off", [&] { boxes[0]->SetActive(false); }, 3},
        {"its renderer disabled", [&] { boxes[1]->GetComponent<MeshRenderer>()->SetEnabled(false); }, 2},
        {"the group switched off", [&] { group.SetActive(false); }, 0},
        {"the group back on", [&] { group.SetActive(true); }, 2},
        {"the renderer enabled again", [&] { boxes[1]->GetComponent<MeshRenderer>()->SetEnabled(true); }, 3},
        {"one moved to a hidden layer", [&] { boxes[2]->SetLayer(kHidden); }, 2},
        {"the sprite moved to the seen layer", [&] { sprite.SetLayer(kSeen); }, 3},
        {"one destroyed", [&] { Scene::Destroy(*boxes[3]); }, 2},
        {"a clone made", [&] { Scene::Clone(*boxes[1], nullptr, true); }, 3},
        {"the camera sees both layers", [&] { cam.cullingMask = LayerMask{(1u << kSeen) | (1u << kHidden)}; }, 4},
        {"one switched on again", [&] { boxes[0]->SetActive(true); }, 5},
    };
    for (const Case& c : cases) {
        c.change();
        Step();
        EXPECT_EQ(render::LastFrameStats().objects, c.seen) << c.what;
    }
}

}  // namespace

// A world label's quads are kept between frames: a new text, size or place builds them again.
TEST_F(Culling, AWorldLabelIsBuiltAgainWhenItsTextSizeOrPlaceChanges) {
    Make("Camera").AddComponent<Camera>();
    auto& label = Make("label").AddComponent<TextLabel>();
    label.transform().SetPosition({0, 0, 10});
    label.fontSize = 10.0f;
    struct Case {
        const char* what;
        std::function<void()> change;
        int triangles;
    };
    const Case cases[] = {
        {"two letters", [&] { label.text = "AB"; }, 4},
        {"three letters", [&] { label.text = "ABC"; }, 6},
        {"moved behind the camera",
         [&] {
             label.transform().SetPosition({0, 0, -10});
         },
         0},
        {"back in view",
         [&] {
             label.transform().SetPosition({0, 0, 10});
         },
         6},
        {"so large that it reaches past the sides", [&] { label.fontSize = 400.0f; }, 6},
        {"far to the left",
         [&] {
             label.fontSize = 10.0f;
             label.transform().SetPosition({-30, 0, 10});
         },
         0},
    };
    for (const Case& c : cases) {
        c.change();
        Step();
        EXPECT_EQ(render::LastFrameStats().triangles, c.triangles) << c.what;
    }
}
