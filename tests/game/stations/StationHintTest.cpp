/*
 * Checks the on-screen guidance of a station: when the hint appears, fades and returns, and
 * whether the counter keeps up with the cups. The constructor loads the shared two-station level
 * with an extra canvas whose StationHint refers to the treatment controller. The tests then step
 * frames of 1/30 second, feed drags, and compare the hint's group and labels with the controller's
 * state. gtest builds a new fixture for each test, so both begin with the avatar still running in.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/input/Input.h"
#include "engine/render/TextLabel.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "game/stations/InteractionArea.h"
#include "game/stations/InteractionHandler.h"
#include "game/stations/StationHint.h"
#include "game/stations/StationLevel.h"
#include "support/GameFixture.h"

using namespace engine;
using game::InteractionHandler;
using game::StationHint;

namespace {
// The guidance on a canvas of its own: the hint (a group with a label) and the counter.
const char* kGuide = R"({ "name": "HUD", "components": [{ "type": "Canvas" }], "children": [
      { "name": "Guide",
        "components": [{ "type": "StationHint", "interactionHan": { "ref": "/Treatment" },
                         "cuppingText": "PLACE", "deCuppingText": "LIFT", "hintGroup": { "ref": "Hint" },
                         "hintTxt": { "ref": "Hint" }, "counterTxt": { "ref": "Count" }, "idleSeconds": 2,
                         "fadeSeconds": 0.2, "dragPixels": 2 }],
        "children": [
          { "name": "Hint", "active": false,
            "components": [{ "type": "RectTransform" }, { "type": "CanvasGroup" }, { "type": "TextLabel" }] },
          { "name": "Count", "active": false, "components": [{ "type": "RectTransform" }, { "type": "TextLabel" }] }
        ] }] })";

class StationHintTest : public testing_support::GameFixture {
protected:
    StationHintTest() {
        station_test::LevelOptions o;
        o.playerZ = 10.0f;  // a second's run before station 0's entry
        o.extra = kGuide;
        LoadLevel(station_test::StationLevel(o));
        handler = scene.Find("Treatment")->GetComponent<InteractionHandler>();
        hint = scene.Find("HUD/Guide")->GetComponent<StationHint>();
    }
    void StartTreatment() {
        // Allows four seconds, as the avatar first has to run about ten units at 10 per second.
        // The extra step after the start gives the guidance a frame in which to react to it.
        for (int i = 0; i < 120 && !handler->massageStarted; ++i) Step();
        ASSERT_TRUE(handler->massageStarted);
        Step();
    }
    SceneObject& Hint() { return hint->hintGroup->gameObject(); }
    SceneObject& Counter() { return hint->counterTxt->gameObject(); }
    const std::string& Count() { return hint->counterTxt->text; }

    InteractionHandler* handler = nullptr;
    StationHint* hint = nullptr;
};
}  // namespace

TEST_F(StationHintTest, ShowsAtTheHandOverFadesAtTheFirstDragAndReturnsAfterTwoIdleSeconds) {
    // Half a second of running brings the avatar to about z 15, well short of the entry box around
    // z 20.
    Step(15);
    EXPECT_FALSE(Hint().activeSelf()) << "nothing to say while the avatar runs in";
    EXPECT_FALSE(Counter().activeSelf());
    const auto& area = *scene.Find("Station0")->GetComponent<game::InteractionArea>();
    for (int i = 0; i < 60 && !area.zoomStarted; ++i) Step();
    ASSERT_TRUE(area.zoomStarted);
    Step();
    EXPECT_FALSE(handler->massageStarted) << "the hand is still on its way";
    EXPECT_TRUE(Hint().activeSelf()) << "up as soon as the station has the view";
    StartTreatment();
    ASSERT_TRUE(Hint().activeSelf());
    EXPECT_EQ(hint->hintTxt->text, "PLACE");
    EXPECT_EQ(hint->hintGroup->alpha, 1.0f);
    EXPECT_TRUE(Counter().activeSelf());
    EXPECT_EQ(Count(), "0 / 3");

    // 60 pixels over nine frames is about 6.7 per frame, above the level's dragPixels of 2. The
    // fade of 0.2 s takes six frames, so it is under way after two steps and over after nine.
    Input::Drag({100, 100}, {60, 0}, 0.3f);
    Step(2);
    EXPECT_LT(hint->hintGroup->alpha, 1.0f) << "fading from the first drag";
    Step(7);
    EXPECT_FALSE(Hint().activeSelf()) << "gone within its fade";
    EXPECT_TRUE(Counter().activeSelf()) << "the counter stays for the whole station";

    // Left alone: back once two seconds have passed without input, not before.
    Step(int(1.5f / dt));
    EXPECT_FALSE(Hint().activeSelf());
    // Two idle seconds are 60 frames: the 45 before this fall short and 18 more pass it. The casts
    // truncate, but even with one frame lost from each, 44 + 17 = 61 is enough.
    Step(int(0.6f / dt));
    EXPECT_TRUE(Hint().activeSelf());
}

TEST_F(StationHintTest, TheCounterFollowsTheCupsPlacedAndTheStationEndHidesIt) {
    StartTreatment();
    auto& area = *scene.Find("Station0")->GetComponent<game::InteractionArea>();
    int seen = 0;
    for (int frame = 0; frame < 300 && !area.zoomCompleted; ++frame) {
        Step();
        // The frame that completes the station is left out, because the counter is only required
        // to match while the treatment is running.
        if (area.zoomCompleted) break;
        EXPECT_EQ(Count(), std::to_string(handler->cupsPlaced) + " / 3") << "frame " << frame;
        // The pop is checked only in the frame where the count rises, since popLeft runs down
        // afterwards.
        if (handler->cupsPlaced > seen) {
            EXPECT_GT(hint->popLeft, 0.0f) << "a pop on cup " << handler->cupsPlaced;
            seen = handler->cupsPlaced;
        }
    }
    EXPECT_EQ(seen, 3) << "a hand left alone on the middle line passes all three spots";
    EXPECT_EQ(handler->cupSpots, 3);
    // One step lets the guidance see the end of the station before both labels are checked.
    Step();
    EXPECT_FALSE(Counter().activeSelf());
    EXPECT_FALSE(Hint().activeSelf());

    // The next station lifts the cups: its own words, and the count starts again.
    for (int i = 0; i < 600 && !(handler->massageStarted && handler->interPhase == game::InteractionPhase::DeCupping);
         ++i)
        Step();
    // Station 1 lies at z 60, about 35 units on, which takes some 3.5 s of running plus the pauses
    // at both stations, well inside the 600 frames above. This extra step again lets the guidance
    // catch up with the new treatment.
    Step();
    ASSERT_TRUE(Hint().activeSelf());
    EXPECT_EQ(hint->hintTxt->text, "LIFT");
    EXPECT_EQ(Count(), "0 / 3");
    EXPECT_EQ(handler->cupSpots, 3) << "a de-cupping station offers no spots to place";
}
