/*
 * Checks how long an on-screen input hint stays up and what sends it away early. Each test loads a
 * level with one hint, steps the loop frame by frame, and watches the hint's object go inactive
 * and its group's alpha fall. The frame counts rest on 30 frames a second, so the hint's one
 * second is 30 frames and its fade of 0.3 s is 9.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InputHint.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

// Up for one second unless dismissed, fading over 0.3 s.
const char* kHint = R"({
  "format": "runner-level/1",
  "scene": [
    { "name": "HUD", "components": [{ "type": "Canvas" }],
      "children": [
        { "name": "Hint",
          "components": [{ "type": "RectTransform", "sizeDelta": [400, 80] },
                         { "type": "CanvasGroup" },
                         { "type": "InputHint", "seconds": 1, "fadeSeconds": 0.3, "axis": "Horizontal", "dragPixels": 2 }] }
      ] }
  ]
})";

// hint() looks the object up by path on each call, so it stays valid after a test clears the scene
// and loads the level again, and it still finds the object once inactive.
class InputHintTest : public testing_support::SceneFixture {
protected:
    InputHintTest() { LoadLevel(kHint); }
    SceneObject& hint() { return *scene.Find("HUD/Hint"); }
    float alpha() { return hint().GetComponent<CanvasGroup>()->alpha; }
    /// Frames until the hint's object goes inactive, `input` run before each; -1: not within 3 s.
    int FramesUntilGone(const std::function<void(int)>& input) {
        for (int frame = 0; frame < 90; ++frame) {
            // Input is set before the step so that this same frame sees it. The result counts
            // steps from one: gone during the first step gives 1.
            input(frame);
            Step();
            if (!hint().activeSelf()) return frame + 1;
        }
        return -1;
    }
};

}  // namespace

// 29 frames are 0.97 s, just short of the second; 34 are 1.13 s, inside the fade; 44 are 1.47 s,
// past its end at 1.3 s.
TEST_F(InputHintTest, LeftAloneItStaysUpItsTimeThenFadesAndGoes) {
    Step(29);
    EXPECT_TRUE(hint().activeSelf());
    EXPECT_EQ(alpha(), 1.0f) << "fully up until its time is out";
    Step(5);
    EXPECT_TRUE(hint().activeSelf());
    EXPECT_GT(alpha(), 0.0f);
    EXPECT_LT(alpha(), 1.0f) << "fading";
    Step(10);
    EXPECT_FALSE(hint().activeSelf());
    EXPECT_EQ(alpha(), 0.0f);
}

TEST_F(InputHintTest, SteeringDismissesItAtOnceButATapDoesNot) {
    struct Case {
        std::string what;
        std::function<void(int)> input;
        int goneBy;  ///< frames; 30 frames are its whole second
    };
    // Input starts at f = 5, the sixth step, and the fade takes 9 more, so a key is done by about
    // 15. A finger first moves a frame after it lands, hence one more. Left alone, the hint needs
    // 30 + 9 = 39 frames. The bounds leave a little slack.
    const Case cases[] = {
        {"a key on the axis", [](int f) { Input::SetKeyState(Key::Right, f >= 5); }, 16},
        {"a finger dragged sideways",
         [](int f) { Input::SetFinger(1, f >= 5, Vec2(100.0f + 20.0f * float(f), 300.0f)); }, 17},
        {"a finger held still (a tap)", [](int f) { Input::SetFinger(1, f >= 5, Vec2(100.0f, 300.0f)); }, 41},
        {"a finger dragged up and down",
         [](int f) { Input::SetFinger(1, f >= 5, Vec2(100.0f, 300.0f + 20.0f * float(f))); }, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case ends with its key or finger still down, which would dismiss the next
        // hint from its first frame.
        Input::Reset();
        scene.Clear();
        LoadLevel(kHint);
        const int gone = FramesUntilGone(c.input);
        EXPECT_GT(gone, 0);
        EXPECT_LE(gone, c.goneBy);
        if (c.goneBy > 30) {
            EXPECT_GT(gone, 30) << "it waited out its time";
        }
    }
}
