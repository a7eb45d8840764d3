// The inspector drawn headless through EGL and read back: its windows over the game, the
// selected object's fields in them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/level/LevelText.h"
#include "engine/platform/HeadlessContext.h"
#include "engine/reflect/Description.h"
#include "engine/render/Renderer.h"
#include "engine/tools/TuningPanel.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {
// Describe ties the names used in the level text and in Edit to the members, so renaming a field
// there also means changing the JSON and the Edit calls below.
class Runner : public Component {
public:
    float verSpeed = 8.0f;
    Vec3 lean{0.0f};
    static void Describe(Description<Runner>& d) {
        d.Field("verSpeed", &Runner::verSpeed);
        d.Field("lean", &Runner::lean);
    }
};

// Gives each test an offscreen GL backend and a 540 x 720 screen. The backend and the screen size
// are shared by the whole process, so the destructor undoes both for the tests that run after.
class TuningPanelTest : public testing_support::SceneFixture {
protected:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 720;

    TuningPanelTest() {
        // Static, so the first test creates the context and later ones reuse it. It comes before
        // the backend because GL calls need a current context, and it outlives every backend the
        // destructor drops.
        static std::unique_ptr<platform::HeadlessContext> context = platform::HeadlessContext::Create();
        Screen::SetSize(kWidth, kHeight);
        render::UseBackend(render::MakeGlesBackend(render::GlTarget::Offscreen));
        RegisterComponent<Runner>("Runner");
    }
    ~TuningPanelTest() override {
        render::UseBackend(nullptr);
        Screen::SetSize(540, 960);
    }

    /// Share of the pixels in the rectangle (screen pixels, origin lower-left) near `color`.
    float Share(int x0, int y0, int x1, int y1, Color color, float tolerance) {
        // Reads `pixels`, so ReadPixels must have filled it first. The upper bounds are exclusive
        // and the rectangle must hold at least one pixel, or the final division is 0/0.
        int near = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // Four bytes a pixel, rows from the bottom up: pixel (10, 2) starts at byte (2 *
                // 540 + 10) * 4 = 4360.
                const uint8_t* p = &pixels[(size_t(y) * size_t(kWidth) + size_t(x)) * 4];
                bool match = true;
                // Alpha is ignored, and the other three channels must all be close. A red of 0.15
                // with tolerance 0.1 accepts bytes 13 to 63.
                for (int c = 0; c < 3; ++c) match = match && std::abs(float(p[c]) / 255.0f - color[c]) <= tolerance;
                near += match;
            }
        return float(near) / float((x1 - x0) * (y1 - y0));
    }

    std::vector<uint8_t> pixels;
};

TEST_F(TuningPanelTest, ItsWindowsDrawOverTheGameWithTheSelectedObjectsFields) {
    const Color sky(0.95f, 0.85f, 0.2f, 1.0f);
    LoadLevel(R"({"format": "runner-level/1", "layers": ["Default", "Player"], "scene": [
        {"name": "Camera", "components": [{"type": "Camera", "backgroundColor": [0.95, 0.85, 0.2, 1]}]},
        {"name": "Track"},
        {"name": "Player", "tag": "Player", "layer": "Player", "components": [{"type": "Runner"}]}]})");
    tools::TuningPanel inspector({.open = true, .showInCaptures = true});
    inspector.Install(loop);
    Step(2);
    int w = 0, h = 0;
    ASSERT_TRUE(render::ReadPixels(pixels, w, h));
    // Share computes its offsets from kWidth, so an image of another width would be read at the
    // wrong pixels.
    ASSERT_EQ(w, kWidth);
    EXPECT_EQ(inspector.selected(), scene.Find("Player")) << "the avatar is selected first";

    // Without the inspector the frame is all sky; with it, dark windows cover the left top
    // (the scene tree) and the lower part (the selected object's fields), with text in them.
    const Color dark(0.15f, 0.14f, 0.05f, 1.0f);
    EXPECT_GT(Share(20, kHeight - 280, 240, kHeight - 140, dark, 0.1f), 0.8f) << "the scene tree";
    EXPECT_GT(Share(20, 80, kWidth - 20, kHeight - 440, dark, 0.1f), 0.8f) << "the inspector";
    // Glyphs cover little of their window, hence the small share: the rectangle is 520 x 170 =
    // 88400 pixels, of which more than 353 must be near white.
    EXPECT_GT(Share(10, kHeight - 500, kWidth - 10, kHeight - 330, Color(0.9f, 0.9f, 0.9f, 1), 0.12f), 0.004f)
        << "the selected object's name and fields";
    EXPECT_GT(Share(275, kHeight - 210, 290, kHeight - 200, sky, 0.02f), 0.9f) << "the game shows between the windows";

    // Closed, nothing of it is drawn.
    inspector.SetOpen(false);
    // The panel's state only shows in a newly rendered frame, so one is stepped before the pixels
    // are read again.
    Step();
    ASSERT_TRUE(render::ReadPixels(pixels, w, h));
    EXPECT_GT(Share(0, 0, kWidth, kHeight, sky, 0.02f), 0.99f);
}

}  // namespace

namespace {
namespace fs = std::filesystem;

TEST_F(TuningPanelTest, SaveValuesChangesOnlyTheEditedValuesOfTheLevelFile) {
    // The process id keeps test processes running at the same time out of each other's directory;
    // the remove_all below clears what an earlier run with the same id may have left.
    const fs::path dir = fs::temp_directory_path() / ("inspector_save_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The comments and uneven spacing are deliberate: a save that parsed the file and wrote it out
    // afresh would lose them and fail the comparison below.
    const std::string original = R"({
  // Tuned by hand: keep these comments.
  "format": "runner-level/1",
  "scene": [
    { "name": "Camera", "components": [{ "type": "Camera" }] },
    { "name": "Player",   /* the avatar */
      "components": [ { "type": "Runner", "verSpeed": 8,   "lean": [ 0, 1.5,0 ] } ] }
  ]
})";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // FromFile reads it.
    std::ofstream(dir / "level.json") << original;
    const LevelSource source = LevelSource::FromFile(dir / "level.json");
    Level::Load(source, scene);
    tools::TuningPanel inspector;
    Runner& runner = *scene.Find("Player")->GetComponent<Runner>();
    // Edit returns an empty string on success and the reason otherwise. The two accepted edits are
    // what SaveValues writes; the refused one leaves the count at two.
    EXPECT_EQ(inspector.Edit(runner, "verSpeed", 12.5f), "");
    EXPECT_EQ(inspector.Edit(runner, "lean", nlohmann::ordered_json::parse("[0.25, 1.5, 0]")), "");
    EXPECT_NE(inspector.Edit(runner, "verSpeed", "fast"), "") << "refused, and not kept for saving";
    EXPECT_EQ(inspector.edits().size(), 2u);

    EXPECT_EQ(inspector.SaveValues(), "");
    std::ifstream in(dir / "level.json");
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string expected = original;
    // The search text includes what follows the 8 so that it finds this value and no other, but
    // only one character is replaced, which keeps the spaces after the comma. The array is
    // replaced whole, all 12 characters, so its inner spacing becomes that of the new value.
    expected.replace(expected.find("8,   \"lean\""), 1, "12.5");
    expected.replace(expected.find("[ 0, 1.5,0 ]"), 12, "[0.25, 1.5, 0]");
    EXPECT_EQ(saved, expected);
    EXPECT_TRUE(inspector.edits().empty());

    // The saved file loads with the edited values.
    scene.Clear();
    // The scene was cleared first, so the Player found below can only come from the saved file.
    // `runner` refers to the old object and must not be used from here on.
    Level::Load(LevelSource::FromFile(dir / "level.json"), scene);
    EXPECT_EQ(scene.Find("Player")->GetComponent<Runner>()->verSpeed, 12.5f);
    EXPECT_EQ(scene.Find("Player")->GetComponent<Runner>()->lean.x, 0.25f);
    fs::remove_all(dir);
}

// An existing value is replaced where it stands, and a missing field is added when its parent
// object exists, as for /c/x. Otherwise the error names the first step that is missing: /z for the
// pointer /z/y.
TEST(LevelText, SetValueReplacesInPlaceOrAddsAMissingFieldAndNamesWhatItCannotFind) {
    struct Case {
        const char* pointer;
        const char* value;
        const char* expected;  ///< the whole text after, or the error
    };
    const std::string text = R"({"a": [1, {"b": 2 /* two */}], "c": {}, "d": {"e": true}})";
    const Case cases[] = {
        {"/a/1/b", "3", R"({"a": [1, {"b": 3 /* two */}], "c": {}, "d": {"e": true}})"},
        {"/a/0", "0.1", R"({"a": [0.1, {"b": 2 /* two */}], "c": {}, "d": {"e": true}})"},
        {"/c/x", R"({"ref": "/P"})", R"({"a": [1, {"b": 2 /* two */}], "c": {"x": {"ref": "/P"}}, "d": {"e": true}})"},
        {"/d/f", "[1, 2]", R"({"a": [1, {"b": 2 /* two */}], "c": {}, "d": {"e": true, "f": [1, 2]}})"},
        {"/a/5", "1", "no value at /a/5"},
        {"/z/y", "1", "no value at /z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        std::string edited = text;
        const std::string problem = LevelText::SetValue(edited, c.pointer, nlohmann::ordered_json::parse(c.value));
        // One column serves both outcomes: the edited text is compared when there is no error, the
        // error message when there is one.
        EXPECT_EQ(problem.empty() ? edited : problem, c.expected);
    }
    // JSON numbers are held as doubles, and 0.1f widened to a double is about 0.100000001, which
    // must not reach the file.
    EXPECT_EQ(LevelText::Format(nlohmann::ordered_json(0.1f)), "0.1") << "floats in their shortest form";
}

}  // namespace
