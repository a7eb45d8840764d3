/*
 * Loads a level with an end area and checks the wall of boxes it builds, its switch to the end
 * camera, and how it trails the platform stream. EndAreaScene writes the scene fragment and Load
 * puts it into the shared items level with an avatar speed of 0, so the avatar never runs into the
 * wall. Building and following both happen frame by frame, so the tests step before they look.
 */
#include <gtest/gtest.h>

#include "engine/anim/ParticleEffect.h"
#include "engine/render/TextLabel.h"
#include "engine/scene/Scene.h"
#include "game/flow/EndArea.h"
#include "game/flow/GameManager.h"
#include "game/items/ColorFiller.h"
#include "game/items/ItemsLevel.h"
#include "game/track/SpawnController.h"
#include "support/GameFixture.h"

using namespace engine;
using game::ColorFiller;
using game::EndArea;

namespace {
/// `follow` adds fields to the end area (and a platform stream that lays nothing by itself).
std::string EndAreaScene(int cols, const std::string& follow = "") {
    // The fragment opens with a comma because it is appended to an existing scene list. `follow`
    // is pasted in front of another field, so when it is not empty it must end with a comma of its
    // own.
    return R"(, { "name": "Platforms", "components": [{ "type": "SpawnController", "initialCounts": 0 }] },
      { "name": "EndArea", "position": [0, 0, 100],
        "components": [{ "type": "EndArea", "chestboxObj": { "ref": "template:ChestBox" }, )" +
           follow + R"("chestboxCols": )" + std::to_string(cols) + R"(,
          "chestBoxContainer": { "ref": "Boxes" }, "chestboxDis": [1.5, 9, 2], "chestInitPos": [0.2, 0.5, 1],
          "initChestStrength": 5, "strengthInc": 10, "endCam": { "ref": "EndCamera" },
          "confettiFX": { "ref": "Confetti" } }],
        "children": [{ "name": "Boxes" }, { "name": "EndCamera", "active": false },
                     { "name": "Confetti", "components": [{ "type": "ParticleEffect", "playOnAwake": false }] }] })";
}

class EndAreaTest : public testing_support::GameFixture {
protected:
    void Load(int cols, const std::string& follow = "") {
        LoadLevel(items_test::ItemsLevel(0.0f, EndAreaScene(cols, follow)));
    }
};
}  // namespace

TEST_F(EndAreaTest, BuildsOneLineOfThreePerFrameWithStrengthGrowingByLine) {
    Load(4);
    Transform& boxes = scene.Find("EndArea/Boxes")->transform();
    EXPECT_EQ(boxes.childCount(), 0) << "the first line stands at the end of the first frame";
    // Four lines over six frames give 3, 6, 9, 12, 12 and 12 boxes; the last two frames show that
    // building stops.
    for (int frame = 1; frame <= 6; ++frame) {
        Step();
        EXPECT_EQ(boxes.childCount(), 3 * std::min(frame, 4)) << "frame " << frame;
    }
    for (int i = 0; i < 4; ++i)
        for (int j = -1; j <= 1; ++j) {
            const Transform& t = boxes.GetChild(3 * i + j + 1);
            const ColorFiller& box = *t.gameObject().GetComponent<ColorFiller>();
            EXPECT_EQ(t.localPosition(), Vec3(0.2f + 1.5f * float(j), 0.5f, 1.0f + 2.0f * float(i)));
            EXPECT_TRUE(box.isEndArea);
            EXPECT_FLOAT_EQ(box.incVal, 5.0f / float(5 + 10 * i));
            EXPECT_EQ(box.fillTxt->text, std::to_string(5 + 10 * i));
            EXPECT_EQ(t.position(), Vec3(0.2f + 1.5f * float(j), 0.5f, 101.0f + 2.0f * float(i)))
                << "boxes stand where the end area puts them";
        }
}

TEST_F(EndAreaTest, NoLinesBuildNothingAndNothingEndsTheRun) {
    Load(0);
    Step(10);
    EXPECT_EQ(scene.Find("EndArea/Boxes")->transform().childCount(), 0);
    EXPECT_EQ(game::GameManager::instance->gameState, game::GameState::Playing);
}

TEST_F(EndAreaTest, ItsGameCompletedSwitchesToTheEndCameraWithConfetti) {
    Load(1);
    Step();
    EndArea::instance->GameCompleted();
    EXPECT_FALSE(scene.Find("RunCamera")->activeSelf());
    EXPECT_TRUE(scene.Find("EndArea/EndCamera")->activeSelf());
    EXPECT_TRUE(scene.Find("EndArea/Confetti")->GetComponent<ParticleEffect>()->IsPlaying());
    EXPECT_EQ(game::GameManager::instance->gameState, game::GameState::Playing) << "it does not end the run";
}

TEST_F(EndAreaTest, FollowsTheEndOfThePlatformsWhileTheRunIsOnAndStaysAfter) {
    Load(2, R"("platformSpawner": { "ref": "/Platforms" }, "platformOffsetZ": 4, )");
    game::SpawnController& platforms = *scene.Find("Platforms")->GetComponent<game::SpawnController>();
    Transform& area = EndArea::instance->transform();
    // Unusual x and y values would show up if following wrote more than z.
    area.SetPosition({1.5f, 0.25f, 100});
    // The first value pulls the area back from z 100 to 24 and the later ones push it forward to
    // 64 and 144, so it follows both ways.
    for (const float end : {20.0f, 60.0f, 140.0f}) {
        platforms.nextPos.z = end;
        Step();
        EXPECT_EQ(area.position(), Vec3(1.5f, 0.25f, end + 4.0f)) << "x and y never change";
        EXPECT_EQ(EndArea::instance->endCheckPos, end + 4.0f);
    }
    // 144 for the area plus the 1 of chestInitPos.
    EXPECT_EQ(scene.Find("EndArea/Boxes")->transform().GetChild(0).position().z, 145.0f) << "the wall comes along";

    game::GameManager::instance->GameCompleted(true, 3.0f);
    // Were the area still following, this would move it to 204.
    platforms.nextPos.z = 200.0f;
    Step(5);
    EXPECT_EQ(area.position().z, 144.0f) << "parked once the run has ended";
}
