/*
 * Checks how raw input becomes per-frame state: the ramp of the Horizontal axis, mouse and fingers
 * read as touches, scripted drags, and the error texts for bad scripts and axis settings. A test
 * sets keys, mouse or fingers, or loads a script, and then calls Frame, after which the getters
 * show what that frame sampled. Time, Input and Screen are global state shared by the tests, so
 * the first fixture resets them. The axis settings are tested through a loaded level and the scene
 * fixture instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/reflect/ReadContext.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {
// With the default rate of 3 per second this makes one axis step 0.1, so ten frames cover the way
// from 0 to 1.
constexpr float kDt = 1.0f / 30.0f;

class InputTest : public ::testing::Test {
protected:
    // Clears what an earlier test left in the global state. The size matters to scripted drags
    // without "at": they start at the screen centre, here (270, 480).
    InputTest() {
        Time::Reset();
        Input::Reset();
        Screen::SetSize(540, 960);
    }
    // A key or finger still held when a test ends would otherwise be down in the next test of the
    // process.
    ~InputTest() override { Input::Reset(); }

    // As a headless run orders it: time, the script's due events, then sampling.
    void Frame() {
        // The script compares its event times with the elapsed time, so the clock has to move
        // first. Sampling comes last, since an event applied after it would show up one frame
        // late.
        Time::BeginFrame(kDt);
        script.Apply(Time::Elapsed());
        Input::BeginFrame(kDt);
    }

    // Stays unloaded in the tests that feed Input by hand; Frame still applies it there.
    InputScript script;
};

TEST_F(InputTest, AxisRampsTowardTheHeldKeyFallsBackAndSnapsThroughZeroOnReversal) {
    const float step = 3.0f * kDt;
    // A key state persists until it is set again, so one call holds D through the frames below.
    Input::SetKeyState(Key::D, true);
    for (int i = 1; i <= 5; ++i) {
        Frame();
        EXPECT_NEAR(Input::GetAxis("Horizontal"), step * float(i), 1e-5f) << "frame " << i;
    }
    // Twenty frames would add 2.0 to the 0.5 reached so far. The exact comparison therefore shows
    // that the value is clamped at 1 and does not overshoot.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f) << "exactly 1 while held";

    // Both changes land before the same sample, so the axis goes straight from right to left.
    // Without the snap the first frame would give 1 - 0.1 = 0.9; with it the ramp restarts at 0
    // and gives -0.1.
    Input::SetKeyState(Key::D, false);
    Input::SetKeyState(Key::Left, true);
    Frame();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -step, 1e-5f) << "a reversal snaps through 0";
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), -1.0f);

    Input::SetKeyState(Key::Left, false);
    Frame();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -1.0f + step, 1e-5f) << "released: falls at 3 per second";
    // The remaining 0.9 takes nine frames. The spare ones show that the fall stops at exactly 0
    // and does not swing past it.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
}

TEST_F(InputTest, HeldMouseIsTheFirstTouchWithItsMovementSinceTheLastFrame) {
    // Hovering first gives the mouse a known earlier position. The press at (100, 200) must still
    // report a zero delta, so the jump from (10, 20) does not count as touch movement.
    Input::SetMouse({10, 20}, false);
    Frame();
    EXPECT_EQ(Input::TouchCount(), 0) << "a mouse that only hovers is no touch";
    EXPECT_EQ(Input::PointerPosition(), Vec2(10, 20));

    // The rows are consecutive frames of one gesture, so their order matters: a row's delta is its
    // position minus that of the row before. The release row moves from x 130 to 125 and still
    // reports -5 in its Ended frame.
    struct Case {
        Vec2 mouse;
        bool held;
        TouchPhase phase;
        Vec2 delta;
    };
    const Case cases[] = {
        {{100, 200}, true, TouchPhase::Began, {0, 0}},
        {{130, 190}, true, TouchPhase::Moved, {30, -10}},
        {{130, 190}, true, TouchPhase::Stationary, {0, 0}},
        {{125, 190}, false, TouchPhase::Ended, {-5, 0}},
    };
    for (const Case& c : cases) {
        Input::SetMouse(c.mouse, c.held);
        Frame();
        // Has to be an ASSERT, because the next line takes a reference to touch 0.
        ASSERT_EQ(Input::TouchCount(), 1);
        const Touch& t = Input::GetTouch(0);
        EXPECT_EQ(t.phase, c.phase);
        EXPECT_EQ(t.position, c.mouse);
        EXPECT_EQ(t.deltaPosition, c.delta);
        EXPECT_EQ(Input::FirstTouchDelta(), c.delta);
    }
    // An ended touch is listed for one frame and then dropped. With no touch left, the delta reads
    // as zero.
    Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_EQ(Input::FirstTouchDelta(), Vec2(0.0f));
}

TEST_F(InputTest, FingersKeepTheirOrderAndAPressBetweenFramesIsNotLost) {
    // Finger 7 stays down through the short tap of finger 9, which makes two touches whose order
    // can be checked.
    Input::SetFinger(7, true, {50, 50});
    Frame();
    // Down and up before the frame samples: still one frame Began, the next Ended.
    Input::SetFinger(9, true, {300, 400});
    Input::SetFinger(9, false, {300, 400});
    Frame();
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7) << "the first finger down stays the first touch";
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    // The lift that was already recorded before the last sample is reported now, a frame after
    // Began.
    Frame();
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
    // Finger 9 has had its Ended frame, so finger 7 is the one touch left at index 0.
    Input::SetFinger(7, false, {50, 50});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, ScriptedDragMovesTheFirstTouchByExactlyTheDragThenLifts) {
    // The moving frames follow from the duration and the frame time: 0.3 s at 30 frames per second
    // is 9 frames, 0.5 s is 15.
    struct Case {
        const char* script;
        Vec2 start;
        int movingFrames;
    };
    const Case cases[] = {
        {R"([{"t": 0, "drag": [40, -12], "for": 0.3, "at": [100, 200]}])", {100, 200}, 9},
        {R"([{"t": 0, "drag": [-90, 0], "for": 0.5}])", {270, 480}, 15},  // from the screen centre
        {R"([{"t": 0, "drag": [25, 5]}])", {270, 480}, 1},                // no "for": all in the next frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Events are timed from the start of the clock, so it has to go back to 0 for the "t": 0
        // of the next row to fall due in its first frame. The screen size is left as the fixture
        // set it.
        Time::Reset();
        Input::Reset();
        script.Load(c.script, "drag.json");
        Frame();
        ASSERT_EQ(Input::TouchCount(), 1);
        EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
        EXPECT_EQ(Input::GetTouch(0).position, c.start);
        Vec2 sum(0.0f);
        int moving = 0;
        // The limit of 100 frames keeps a touch that does not end from hanging the test.
        for (int i = 0; i < 100 && Input::GetTouch(0).phase != TouchPhase::Ended; ++i) {
            Frame();
            ASSERT_EQ(Input::TouchCount(), 1);
            // The delta of the Ended frame is summed too, but that frame is not counted as moving.
            sum += Input::FirstTouchDelta();
            if (Input::GetTouch(0).phase == TouchPhase::Moved) ++moving;
        }
        // The ended touch is still listed here, so its last position can be read. The per-frame
        // deltas must add up to this displacement, with a small tolerance for float rounding.
        const Vec2 drag = Input::GetTouch(0).position - c.start;
        EXPECT_NEAR(sum.x, drag.x, 1e-3f);
        EXPECT_NEAR(sum.y, drag.y, 1e-3f);
        EXPECT_EQ(moving, c.movingFrames) << "spread evenly over the drag's frames";
        Frame();
        EXPECT_EQ(Input::TouchCount(), 0);
    }
}

TEST_F(InputTest, ScriptErrorsNameTheEventAndWhatWasExpected) {
    // The message is searched for as a part of the error text, so a row may stop before the tail
    // that quotes the bad value.
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {R"([{"t": 1, "drag": [40]}])", "drag.json: /0/drag: expected a movement [dx, dy] in screen pixels"},
        {R"([{"t": 1, "drag": [40, 0], "for": -1}])", "drag.json: /0/for: expected a duration in seconds (0 or more)"},
        {R"([{"t": 1, "drag": [40, 0], "at": "middle"}])", "drag.json: /0/at: expected a screen point [x, y]"},
        {R"([{"t": 1, "key": "C", "for": 2}])", "drag.json: /0/for: unexpected key \"for\" of a key event"},
        {R"([{"t": 1, "key": "C", "axis": 1}])", "drag.json: /0/axis: expected one event kind"},
        {R"([{"t": 1, "shake": 3}])", "drag.json: /0: expected an event of one kind of"},
        {R"([{"t": 1, "key": "D", "down": 1}])", "drag.json: /0/down: expected true or false"},
        {R"([{"t": 1, "touch": [5, 5], "finger": 1.5}])", "drag.json: /0/finger: expected a finger id"},
        {R"([{"t": 1, "stick": 2}])", "drag.json: /0/stick: expected a stick x from -1 to 1"},
        {R"([{"t": 1, "dt": -0.1}])", "drag.json: /0/dt: expected a frame time in seconds from 0 to 1"},
        {R"([{"t": 0, "seed": -3}])", "drag.json: /0/seed: expected a seed (a whole number, 0 or more)"},
        {R"([{"t": 0, "screen": [540, 9]}])", "drag.json: /0/screen: expected a screen size [width, height]"},
    };
    for (const Case& c : cases) {
        try {
            script.Load(c.script, "drag.json");
            // Records the failure without leaving the loop, so the remaining rows are still tried.
            ADD_FAILURE() << "loaded: " << c.script;
        } catch (const LevelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

class InputSettingsTest : public testing_support::SceneFixture {};

TEST_F(InputSettingsTest, LevelSettingsChangeTheAxisRatesAndRejectBadValues) {
    LoadLevel(R"({"format": "runner-level/1",
                  "settings": {"input": {"Horizontal": {"rise": 6, "fall": 1.5, "snap": false}}}})");
    EXPECT_EQ(Input::Settings().rise, 6.0f);
    EXPECT_EQ(Input::Settings().fall, 1.5f);
    EXPECT_FALSE(Input::Settings().snap);
    Input::SetKeyState(Key::D, true);
    // The axis is sampled by the fixture's steps: two of them at rate 6 give 12 * dt, twice what
    // the default rate of 3 would reach.
    Step(2);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 2 * 6.0f * dt, 1e-5f);
    scene.Clear();

    // The next level that says nothing of its axes gets the defaults, not the last level's rates.
    LoadLevel(R"({"format": "runner-level/1"})");
    // Compared with a default-made AxisSettings and not with literals, so the test holds when the
    // defaults are changed.
    EXPECT_EQ(Input::Settings().rise, AxisSettings{}.rise);
    EXPECT_EQ(Input::Settings().fall, AxisSettings{}.fall);
    EXPECT_EQ(Input::Settings().snap, AxisSettings{}.snap);
    scene.Clear();

    struct Case {
        const char* settings;
        const char* message;
    };
    const Case cases[] = {
        {R"({"Horizontal": {"rise": 0}})", "/settings/input/Horizontal/rise: expected a rate above 0"},
        {R"({"Horizontal": {"snap": 1}})", "/settings/input/Horizontal/snap: expected true or false"},
        {R"({"Horizontal": {"speed": 2}})", "/settings/input/Horizontal/speed: unknown axis setting"},
        {R"({"Vertical": {}})", "/settings/input/Vertical: unknown axis \"Vertical\""},
    };
    for (const Case& c : cases) {
        try {
            // The row supplies the value of "input"; the two closing braces end "settings" and the
            // level itself.
            LoadLevel(std::string(R"({"format": "runner-level/1", "settings": {"input": )") + c.settings + "}}");
            ADD_FAILURE() << "loaded: " << c.settings;
        } catch (const LevelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
