/*
 * Checks how the avatar runs, steers and hops back at the end of a run, frame by frame at 30
 * frames a second. Each test gets a freshly loaded level, feeds keys, a finger or a field change
 * in, steps, and compares position, rotation and steering state with values worked out from the
 * level's speeds.
 */
#include <gtest/gtest.h>

#include "PlayerLevel.h"
#include "game/flow/GameManager.h"
#include "game/player/Bullet.h"
#include "game/player/GunController.h"
#include "game/player/PlayerMovement.h"
#include "support/GameFixture.h"

using namespace engine;
using game::PlayerMovement;

namespace {
class PlayerMovementTest : public testing_support::GameFixture {
protected:
    // googletest's fatal assertions cannot be used in a constructor, so a failed lookup of player
    // only shows up in the tests themselves.
    PlayerMovementTest() {
        LoadLevel(player_test::PlayerLevel());
        player = PlayerMovement::instance.Get();
    }
    Transform& avatar() { return player->transform(); }
    PlayerMovement* player = nullptr;
};
}  // namespace

TEST_F(PlayerMovementTest, RunsStraightAlongZWithoutInput) {
    ASSERT_NE(player, nullptr);
    Step(30);
    EXPECT_NEAR(avatar().position().z, 9.0f, 1e-3f);
    EXPECT_EQ(avatar().position().x, 0.5f);
    EXPECT_EQ(avatar().position().y, 0.0f);
    EXPECT_NEAR(Angle(avatar().rotation(), Quat(1, 0, 0, 0)), 0.0f, 1e-3f);
}

TEST_F(PlayerMovementTest, KeySteeringLeansAndStaysWithinTheBand) {
    Input::SetKeyState(Key::D, true);
    float last = 0.0f;
    // Turning 30 degrees at 100 a second takes about nine frames, so 90 frames also cover a long
    // push against the edge, where the lean must hold while x stays at 2.5.
    for (int i = 0; i < 90; ++i) {
        Step();
        const float angle = Angle(avatar().rotation(), Quat(1, 0, 0, 0));
        EXPECT_LE(angle - last, 100.0f * dt + 0.01f) << "turns at most 100 degrees a second";
        last = angle;
        EXPECT_LE(avatar().position().x, 2.5f);
    }
    EXPECT_EQ(avatar().position().x, 2.5f);
    EXPECT_NEAR(Angle(avatar().rotation(), AngleAxis(30.0f, {0, 1, 0})), 0.0f, 0.01f);
    Input::SetKeyState(Key::D, false);
    Step(30);
    EXPECT_NEAR(Angle(avatar().rotation(), Quat(1, 0, 0, 0)), 0.0f, 0.01f);
    EXPECT_EQ(avatar().position().x, 2.5f);
}

TEST_F(PlayerMovementTest, ADragSteersWithoutTurningAndTheTouchAxisRampsBothWays) {
    Step();
    // 40 px per frame is twice full deflection for touchDeltaX 20: the axis climbs at 4 per second.
    Vec2 finger(270, 300);
    Input::SetFinger(7, true, finger);
    // The first touch only sets the point that later movement is measured from.
    Step();
    const float x0 = avatar().position().x;
    for (int i = 1; i <= 8; ++i) {
        finger.x += 40;
        Input::SetFinger(7, true, finger);
        Step();
        EXPECT_NEAR(player->touchAcc, std::min(1.0f, 4.0f * i / 30.0f), 1e-4f) << "frame " << i;
        EXPECT_NEAR(Angle(avatar().rotation(), Quat(1, 0, 0, 0)), 0.0f, 1e-4f);
    }
    EXPECT_GT(avatar().position().x, x0);
    Input::SetFinger(7, false, finger);
    const float lifted = avatar().position().x;
    // Eight frames are 0.27 s, just over the 0.25 s a full axis needs to fall to zero.
    Step(8);
    EXPECT_EQ(player->touchAcc, 0.0f) << "decays over at most 0.25 s";
    EXPECT_GT(avatar().position().x, lifted) << "drifts on while it decays";
}

TEST_F(PlayerMovementTest, ARampMultiplierAppliesToExactlyOneStep) {
    Step();
    const float z0 = avatar().position().z;
    player->speedMul = 2.0f;
    Step();
    // A normal frame covers 0.3 units, so the doubled one gives 0.6 and the next brings the total
    // to 0.9.
    EXPECT_NEAR(avatar().position().z - z0, 2.0f * 9.0f * dt, 1e-4f);
    Step();
    EXPECT_NEAR(avatar().position().z - z0, 3.0f * 9.0f * dt, 1e-4f);
    EXPECT_EQ(player->speedMul, 1.0f);
}

TEST_F(PlayerMovementTest, TheEndHopLandsThreeUnitsBack) {
    Step(20);  // past the first gun's spin, so only the hop runs on the avatar
    game::GameManager::instance->gameState = game::GameState::Completed;
    const Vec3 start = avatar().position();
    player->StartRoutine(player->DieJump());
    int frames = 0;
    float highest = start.y;
    // The count includes every routine on the avatar, so an unfinished gun spin would distort the
    // frame total. The limit of 60 ends the loop if the hop never finishes.
    while (player->RunningRoutineCount() > 0 && frames < 60) {
        Step();
        ++frames;
        highest = std::max(highest, avatar().position().y);
    }
    EXPECT_NEAR(frames, 15, 1);
    // The forward run must not add to the hop: 15 frames at 9 units a second would be 4.5 units
    // ahead against 3 back.
    EXPECT_NEAR(avatar().position().z, start.z - 3.0f, 1e-4f);
    EXPECT_LE(avatar().position().y, start.y + 1e-4f);
    // The arc's 2 units are scaled by the progress, so it peaks at about 1.15.
    EXPECT_GT(highest, start.y + 1.1f);
    EXPECT_EQ(avatar().position().x, start.x);
}
