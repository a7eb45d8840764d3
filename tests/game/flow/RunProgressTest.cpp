/*
 * Checks a progress bar that compares the avatar's z with the place where the track will end, and
 * that fades away once the run is over. The level ties together a platform stream, an end area
 * that follows it and the bar, so the bar's end depends on both the stream's cursor and its limit.
 * Tests move the avatar by stepping frames, or push the cursor by hand, and then read the fill.
 */
#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "game/flow/GameManager.h"
#include "game/flow/RunProgress.h"
#include "game/items/ItemsLevel.h"
#include "game/player/PlayerMovement.h"
#include "game/track/SpawnController.h"
#include "support/GameFixture.h"

using namespace engine;
using game::RunProgress;

namespace {
// The avatar runs at 10 from z 0; the platform stream lays nothing and stops at 60, the end
// area stands 8 before its cursor and its wall's first line 1 further: the track ends at 53.
const char* kTrack = R"(, { "name": "Platforms", "components": [{ "type": "SpawnController", "initialCounts": 0,
                                                                     "maxSpawnDis": 60 }] },
      { "name": "EndArea", "components": [{ "type": "EndArea", "platformSpawner": { "ref": "/Platforms" },
          "platformOffsetZ": -8, "chestboxCols": 0, "chestInitPos": [0, 0, 1] }] },
      { "name": "Bar", "components": [{ "type": "Canvas" }], "children": [
        { "name": "Progress",
          "components": [{ "type": "RectTransform" }, { "type": "CanvasGroup" },
                         { "type": "RunProgress", "fill": { "ref": "Fill" }, "group": { "ref": "." }, "hideSeconds": 0.2 }],
          "children": [{ "name": "Fill", "components": [{ "type": "RectTransform" }, { "type": "Image" }] }] }] })";

class RunProgressTest : public testing_support::GameFixture {
protected:
    // Both pointers belong to objects of the loaded level, so they are looked up after loading and
    // shared by the tests.
    RunProgressTest() {
        LoadLevel(items_test::ItemsLevel(10.0f, kTrack));
        bar = scene.Find("Bar/Progress")->GetComponent<RunProgress>();
        fill = scene.Find("Bar/Progress/Fill")->GetComponent<Image>();
    }
    float AvatarZ() { return game::PlayerMovement::instance->transform().position().z; }
    RunProgress* bar = nullptr;
    Image* fill = nullptr;
};
}  // namespace

TEST_F(RunProgressTest, TheFillIsTheAvatarsShareOfTheWayToTheWall) {
    Step();
    EXPECT_EQ(bar->startZ, 0.0f);
    EXPECT_EQ(bar->endZ, 53.0f) << "the stream's limit, not the end area's place at the start";
    // At 10 units a second the fill is about 10/53 = 0.19 after the first second. The avatar
    // passes z 53 after 5.3 s, so only the sixth round reaches the cap.
    for (int second = 1; second <= 6; ++second) {
        Step(30);
        const float expected = std::min(AvatarZ() / 53.0f, 1.0f);
        EXPECT_NEAR(fill->fillAmount, expected, 1e-5f) << "after " << second << " s, at z " << AvatarZ();
    }
    EXPECT_EQ(fill->fillAmount, 1.0f) << "past the wall's line the bar stays full";
}

TEST_F(RunProgressTest, AnEndAreaBeyondTheStreamsLimitEndsTheTrackThere) {
    Step();
    // A cursor beyond the limit of 60 takes over as the end: 100 - 8 + 1 = 93.
    scene.Find("Platforms")->GetComponent<game::SpawnController>()->nextPos.z = 100.0f;
    Step(30);
    EXPECT_EQ(bar->endZ, 93.0f);
    EXPECT_NEAR(fill->fillAmount, AvatarZ() / 93.0f, 1e-5f);
}

TEST_F(RunProgressTest, TheEndOfTheRunFadesTheBarOut) {
    // The bar needs a fill above zero, or the last check could not tell a kept value from a reset
    // one.
    Step(30);
    const float shown = fill->fillAmount;
    game::GameManager::instance->GameCompleted(true, 3.0f);
    // The fade takes 0.2 s, or 6 frames: after 3 it is under way, after 7 the bar is inactive. The
    // 3 s handed to GameCompleted do not delay it.
    Step(3);
    EXPECT_TRUE(bar->gameObject().activeSelf());
    EXPECT_LT(bar->group->alpha, 1.0f);
    Step(4);
    EXPECT_FALSE(bar->gameObject().activeSelf()) << "gone within its fade";
    EXPECT_EQ(fill->fillAmount, shown);
}
