// The order a camera's view is drawn in, read from the frame list the backend is handed: what
// hides pixels goes first, so that what it hides is never shaded.
#include <gtest/gtest.h>

#include "engine/core/Screen.h"
#include "engine/render/Backend.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "support/SceneFixture.h"

namespace {
using namespace engine;
using render::DrawCommand;
using render::FrameList;

/// Keeps the last frame list it is handed.
class RecordingBackend final : public render::Backend {
public:
    // The list is borrowed, not owned, so it has to outlive this backend; the fixture below owns
    // both ends of that arrangement.
    explicit RecordingBackend(FrameList& into) : into_(into) {}
    bool Draws() const override { return false; }
    // Takes a full copy, so a test can go on reading the commands and instances after the frame
    // that built them is over.
    void Execute(const FrameList& frame) override { into_ = frame; }
    bool ReadPixels(std::vector<uint8_t>&, int&, int&) override { return false; }

private:
    FrameList& into_;
};

class DrawOrder : public testing_support::SceneFixture {
protected:
    // By the time this body runs the member frame is constructed, so the backend can bind a
    // reference to it.
    DrawOrder() { render::UseBackend(std::make_unique<RecordingBackend>(frame)); }
    // The body of a destructor runs before the members go, so the recording backend is replaced
    // while the list it refers to still exists.
    ~DrawOrder() override { render::UseBackend(nullptr); }

    void MakeCameraAtOrigin() { Make("Camera").AddComponent<Camera>(); }

    void MakeMesh(const char* primitive, Vec3 position, Vec3 scale, std::shared_ptr<Material> m) {
        SceneObject& o = Make(primitive);
        o.transform().SetPosition(position);
        o.transform().SetLocalScale(scale);
        auto& r = o.AddComponent<MeshRenderer>();
        r.mesh = Mesh::Primitive(primitive);
        r.materials = {std::move(m)};
    }

    /// The commands of the first camera's view.
    std::vector<DrawCommand> ViewCommands() const {
        // With no pass recorded, at() throws and the test fails there, instead of reading past the
        // end of an empty vector.
        const render::ViewPass& pass = frame.passes.at(0);
        return {frame.commands.begin() + pass.firstCommand,
                frame.commands.begin() + pass.firstCommand + pass.commandCount};
    }

    FrameList frame;
};

// The camera stands at the origin, so z is the distance along the view. One shared material lets
// the two boxes join in one command, which takes the place of its nearer member: cylinder at 3,
// boxes at 5 and 20, sphere at 8, then the plane although its middle is at 10.
TEST_F(DrawOrder, OpaqueCommandsGoNearestFirstEachNearestFirstWithinAndFloorsLast) {
    MakeCameraAtOrigin();
    auto shared = std::make_shared<Material>("shared");
    // Made far to near, so that neither creation order nor the meshes' addresses give the order.
    MakeMesh("box", {0, 0, 20}, Vec3(1), shared);
    MakeMesh("sphere", {1, 0, 8}, Vec3(1), shared);
    MakeMesh("box", {-1, 0, 5}, Vec3(1), shared);
    MakeMesh("cylinder", {0, 1, 3}, Vec3(1), shared);
    // A floor whose middle is nearer than the far box: still drawn after everything on it.
    MakeMesh("plane", {0, -1, 10}, Vec3(40, 1, 40), shared);
    Step();

    const std::vector<DrawCommand> commands = ViewCommands();
    // Fatal on a mismatch, because the lines below index the commands directly.
    ASSERT_EQ(commands.size(), 4u);
    const char* expected[] = {"cylinder", "box", "sphere", "plane"};
    for (size_t i = 0; i < commands.size(); ++i)
        EXPECT_EQ(commands[i].mesh, Mesh::Primitive(expected[i]).get()) << "command " << i << ": " << expected[i];
    ASSERT_EQ(commands[1].count, 2u) << "both boxes in one instanced command";
    // Column 3 of the model matrix is the translation, so its z tells which box an instance is.
    EXPECT_FLOAT_EQ(frame.instances[commands[1].first].model[3].z, 5.0f) << "its nearer box first";
    EXPECT_FLOAT_EQ(frame.instances[commands[1].first + 1].model[3].z, 20.0f);
}

TEST_F(DrawOrder, OnlyAnOpaquePlainScreenCardOfSomeSizeHidesTheViewBehindIt) {
    const Vec2 screen(float(Screen::Width()), float(Screen::Height()));
    struct Case {
        const char* name;
        ScreenQuad quad;
        bool hides;
    };
    ScreenQuad card;
    // The card spans 80 percent of each side, 64 percent of the screen. The small one spans 20
    // percent of each side, which is 4 percent and well under an eighth (12.5).
    card.rect = {screen * 0.1f, screen * 0.9f};
    card.color = {0.2f, 0.4f, 0.9f, 1.0f};
    ScreenQuad translucent = card, textured = card, small = card, halfFilled = card;
    translucent.color.a = 0.99f;
    textured.texture = Texture::White().get();
    small.rect = {screen * 0.4f, screen * 0.6f};
    halfFilled.fillAmount = 0.02f;
    const Case cases[] = {
        {"opaque card", card, true},
        {"translucent card", translucent, false},
        {"textured card (its texture may let the view through)", textured, false},
        {"a card under an eighth of the screen", small, false},
        {"a card filled to a sliver", halfFilled, false},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty scene, or boxes and cameras of earlier cases would add to
        // the commands counted here.
        scene.Clear();
        MakeCameraAtOrigin();
        MakeMesh("box", {0, 0, 5}, Vec3(1), std::make_shared<Material>("m"));
        RenderQueue::Submit(c.quad);
        Step();
        const std::vector<DrawCommand> commands = ViewCommands();
        ASSERT_FALSE(commands.empty()) << c.name;
        const DrawCommand& first = commands.front();
        // A hiding card puts a depth-only command in front. Without one the first command is the
        // box, which writes colour.
        EXPECT_EQ(!first.colorWrite, c.hides) << c.name;
        if (c.hides) {
            EXPECT_TRUE(first.depthWrite) << c.name;
            EXPECT_EQ(first.mesh, nullptr) << c.name;
            EXPECT_EQ(commands.size(), 2u) << c.name << ": the card's depth, then the box";
        }
    }
}

}  // namespace
