/*
 * Ends runs, by a collision or by calling GameCompleted directly, and checks the game state, the
 * delayed fade of the matching panel, and the reload behind Next. The fixture loads a level with
 * an avatar speed of 9 and a stream of crates, which shows that the track goes on after the run
 * has ended. Delays and fades are counted in frames of 1/30 s, so the order and number of Step
 * calls is part of what each test measures.
 */
#include <gtest/gtest.h>

#include "engine/level/LevelManager.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/Scene.h"
#include "engine/ui/CanvasGroup.h"
#include "game/flow/GameManager.h"
#include "game/flow/UIManager.h"
#include "game/items/ColorFiller.h"
#include "game/items/ItemsLevel.h"
#include "game/player/PlayerMovement.h"
#include "support/GameFixture.h"

using namespace engine;
using game::GameManager;
using game::GameState;
using game::PlayerMovement;
using game::UIManager;

namespace {
class ResultPanelTest : public testing_support::GameFixture {
protected:
    ResultPanelTest() {
        // A crate stream one unit apart up to z 100, one crate a frame.
        LoadLevel(items_test::ItemsLevel(9.0f, R"(, { "name": "Crates", "components": [{ "type": "SpawnController",
            "initialCounts": 1, "spacing": 0, "initialOffset": [5, 0, 0], "spawnItem": [{ "ref": "template:Crate" }],
            "maxCount": 1, "maxSpawnDis": 100, "updateIntervalDis": 200 }] })"));
    }
    int Crates() { return scene.Find("Crates")->transform().childCount(); }
    CanvasGroup& Panel(const char* name) {
        return *scene.Find(std::string("HUD/") + name)->GetComponent<CanvasGroup>();
    }
    /// Frames until `panel` is active, then until its fade is done; -1 if not within 4 s.
    std::pair<int, int> FadeFrames(CanvasGroup& panel) {
        // -1 means "not seen yet". The loop ends at the first frame with full alpha or after 120
        // frames, which are the 4 s; both values count from 1 at the call, not from the end of the
        // run.
        int shown = -1, done = -1;
        for (int f = 1; f <= 120 && done < 0; ++f) {
            Step();
            if (shown < 0 && panel.gameObject().activeSelf()) shown = f;
            if (shown >= 0 && panel.alpha == 1.0f) done = f;
        }
        return {shown, done};
    }
};
}  // namespace

TEST_F(ResultPanelTest, AStandingBoxEndsTheRunInItsFrameAndTheSuccessPanelFadesInThreeSecondsLater) {
    // At 9 units a second the avatar covers 0.3 a frame and meets the box at z 10 after about 30
    // frames, so the limit of 60 below only stops a run that never ends.
    game::ColorFiller& box = *Scene::Clone(*scene.FindTemplate("ChestBox"), Vec3(0, 0.5f, 10), Quat(1, 0, 0, 0))
                                  .GetComponent<game::ColorFiller>();
    box.SetStrength(10, 0);
    PlayerMovement& player = *PlayerMovement::instance;
    float lastZ = 0.0f;
    int frames = 0;
    while (GameManager::instance->gameState == GameState::Playing && frames < 60) {
        // Read before the step, so after the loop it holds the place from before the frame of the
        // hit. Equality with pos.z then proves that this frame did not move the avatar.
        lastZ = player.pos.z;
        Step();
        ++frames;
    }
    ASSERT_EQ(GameManager::instance->gameState, GameState::Completed);
    EXPECT_EQ(player.pos.z, lastZ) << "the avatar stands still from the frame of the hit";
    EXPECT_GT(lastZ, 8.5f);
    EXPECT_FALSE(Panel("Success").gameObject().activeSelf());

    // Left far behind now, the first crate is no longer recycled; the stream goes on laying.
    Transform& first = scene.Find("Crates")->transform().GetChild(0);
    first.SetPosition({5, 0, lastZ - 40.0f});
    const int laid = Crates();
    Step(3);
    EXPECT_TRUE(first.gameObject().activeSelf());
    EXPECT_GT(Crates(), laid);

    auto [shown, done] = FadeFrames(Panel("Success"));
    // Three frames were already stepped after the hit, so they are added to make both numbers
    // count from it.
    shown += 3;
    done += 3;
    EXPECT_NEAR(shown * dt, 3.0f, dt + 1e-4f);
    // Half a second of fade; its first two steps fall in one frame (the start, then the frame's end).
    EXPECT_GE(done - shown, 12);
    EXPECT_LE(done * dt, 3.5f + 1e-4f) << "fully shown 3.5 s after the hit";
    EXPECT_EQ(player.pos.z, lastZ) << "and never moves again";
    EXPECT_FALSE(Panel("Fail").gameObject().activeSelf());
}

TEST_F(ResultPanelTest, TheOutcomePicksThePanelAndASecondCallEndsShownToo) {
    struct Case {
        bool success;
        int calls;
        GameState state;
        const char* shown;
        const char* hidden;
    };
    const Case cases[] = {{true, 1, GameState::Completed, "Success", "Fail"},
                          {true, 2, GameState::Completed, "Success", "Fail"},
                          {false, 1, GameState::Failed, "Fail", "Success"}};
    for (const Case& c : cases) {
        // The constructor and the previous case leave a level and perhaps running routines behind.
        // Both are cleared so that no old fade acts on the new case's panels.
        RoutineScheduler::Current().Clear();
        scene.Clear();
        LoadLevel(items_test::ItemsLevel(9.0f));
        Step();
        GameManager::instance->GameCompleted(c.success, 0.5f);
        EXPECT_EQ(GameManager::instance->gameState, c.state);
        if (c.calls == 2) {
            // 20 frames are 0.67 s: the 0.5 s delay is over and the half-second fade is about a
            // third done.
            Step(20);  // the first fade is under way
            GameManager::instance->GameCompleted(c.success, 0.5f);
            EXPECT_EQ(GameManager::instance->gameState, c.state);
        }
        // Two seconds, enough for the second call's delay and fade together, about 30 frames.
        Step(60);
        EXPECT_TRUE(Panel(c.shown).gameObject().activeSelf()) << c.shown << " " << c.calls;
        EXPECT_EQ(Panel(c.shown).alpha, 1.0f) << "ends at the curve's end";
        EXPECT_FALSE(Panel(c.hidden).gameObject().activeSelf()) << c.hidden;
    }
}

TEST_F(ResultPanelTest, NextReloadsTheLevelIntoAFreshRun) {
    // A second of running takes the avatar away from the start, so the reload has something to
    // reset.
    Step(30);
    GameManager::instance->GameCompleted(true, 0.1f);
    Step(30);
    ASSERT_TRUE(Panel("Success").gameObject().activeSelf());
    // Held by Ref: the allocator may hand the ended manager's address to the new one.
    const Ref<GameManager> ended = GameManager::instance;
    // Only the difference matters, as the fixture's own loading may already have counted.
    const int loads = LevelManager::LoadsDone();
    UIManager::instance->Next();
    Step();
    EXPECT_EQ(LevelManager::LoadsDone(), loads + 1);
    ASSERT_TRUE(GameManager::instance);
    EXPECT_FALSE(ended) << "the ended run's manager is gone";
    EXPECT_EQ(GameManager::instance->gameState, GameState::Playing);
    EXPECT_FALSE(Panel("Success").gameObject().activeSelf());
    Step(30);
    // 30 frames at 9 a second end near z 9; the tolerance is two frames of running, 0.6.
    EXPECT_NEAR(PlayerMovement::instance->transform().position().z, 9.0f, 2 * 9.0f * dt) << "running from the start";
}
