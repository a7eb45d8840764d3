/*
 * Covers two track components: one that retires objects left behind during play, and a ramp that
 * changes the avatar's speed while it is on it. Each fixture loads a small JSON level around the
 * object under test; the tests then set state by hand and call Step to run frames. The manager and
 * the avatar are reached through static instances, which are read only after the level is loaded.
 */
#include <gtest/gtest.h>

#include "TrackLevel.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/scene/SceneObject.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerMovement.h"
#include "game/track/AutoDestruct.h"
#include "game/track/RampController.h"
#include "support/GameFixture.h"

using namespace engine;
using game::AutoDestruct;
using game::GameManager;
using game::GameState;
using game::PlayerMovement;
using game::RampController;

namespace {

class AutoDestructTest : public testing_support::GameFixture {
protected:
    // The pool is assigned before the first Step, so the component already has one when its first
    // frame runs.
    AutoDestructTest() {
        LoadLevel(track_test::TrackLevel(R"(, { "name": "Left", "position": [0, 0, 0],
                                               "components": [{ "type": "AutoDestruct" }] })"));
        obj = scene.Find("Left");
        release = obj->GetComponent<AutoDestruct>();
        release->poolList = game::MakeTrackPool();
        Step();
    }
    // The distance is counted from z 0, not from the avatar's current position. The object is
    // reactivated first because an earlier case may have released it.
    void PlaceBehind(float distance) {
        obj->SetActive(true);
        obj->transform().SetPosition(Vec3(0, 0, -distance));
    }
    SceneObject* obj = nullptr;
    AutoDestruct* release = nullptr;
};

}  // namespace

TEST_F(AutoDestructTest, ReleasesOnlyBeyondTwentyBehindAndOnlyDuringPlay) {
    EXPECT_EQ(release->destructionDis, 20.0f) << "0 means 20";
    struct Case {
        GameState state;
        float behind;
        bool released;
    };
    // Exactly 20 is not yet beyond the limit; 21 is. The 500 cases show that distance alone
    // releases nothing outside Playing.
    const Case cases[] = {
        {GameState::Playing, 20.0f, false}, {GameState::Playing, 21.0f, true},    {GameState::Completed, 500.0f, false},
        {GameState::Failed, 500.0f, false}, {GameState::FillRack, 500.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behind);
        // An object already in its pool is not released again, so an entry left by the previous
        // case would spoil this one.
        release->poolList->clear();
        GameManager::instance->gameState = c.state;
        PlaceBehind(c.behind);
        Step();
        EXPECT_EQ(obj->activeSelf(), !c.released);
        EXPECT_EQ(release->poolList->size(), c.released ? 1u : 0u);
    }
}

TEST_F(AutoDestructTest, ASecondReleaseChangesNothingAndNoPoolMeansDestroy) {
    release->Deactivate();
    // Reactivated by hand while still listed in the pool, which is the state the second release
    // has to recognise.
    obj->SetActive(true);
    release->Deactivate();
    EXPECT_EQ(release->poolList->size(), 1u) << "never in its pool twice";
    EXPECT_TRUE(obj->activeSelf()) << "the repeated release returns before deactivating";
    EXPECT_FALSE(obj->IsDestroyed());

    release->poolList = nullptr;
    release->Deactivate();
    EXPECT_TRUE(obj->IsDestroyed());
}

namespace {

// The text starts with a comma because it is appended to the level's object list. The holder
// stands at x 3 and the ramp has local x 0, so the ramp only reaches world x 0 if it is centred
// after leaving its parent.
const char* kRamp = R"(, { "name": "Holder", "position": [3, 0, 0], "children": [
    { "name": "Ramp", "position": [0, 0.1, 10],
      "components": [
        { "type": "MeshRenderer", "mesh": "box", "materials": ["base", "stripes"] },
        { "type": "BoxCollider", "size": [6, 1, 10], "isTrigger": true },
        { "type": "RampController", "speed": 2, "negSpeed": 0.5, "posSpeed": 1.5,
          "col": [[1, 0, 0, 1], [0, 1, 0, 1]] }] }] })";

class RampTest : public testing_support::GameFixture {
protected:
    // Called from the test body rather than run as a constructor, because ASSERT macros need a
    // function they can return from.
    void Load() {
        std::string level = track_test::TrackLevel(kRamp);
        // A replace of length 0 inserts the materials just before the meshes key. The level text
        // must contain that key, or replace throws.
        level.replace(level.find(R"("meshes")"), 0, R"("materials": { "base": {}, "stripes": {} }, )");
        LoadLevel(level);
        player = PlayerMovement::instance.Get();
        ramp = scene.Find("Holder/Ramp");
        ASSERT_NE(ramp, nullptr);
    }
    PlayerMovement* player = nullptr;
    SceneObject* ramp = nullptr;
};

}  // namespace

TEST_F(RampTest, LeavesItsParentCentredAndShowsItsDirection) {
    Load();
    Step();
    EXPECT_EQ(ramp->transform().parent(), nullptr);
    EXPECT_EQ(ramp->transform().position(), Vec3(0, 0.1f, 10)) << "x 0, y and z kept";

    RampController& r = *ramp->GetComponent<RampController>();
    ASSERT_NE(r.mat, nullptr);
    // Either direction may have been chosen at the start, so the expected values follow r.dir: the
    // second colour goes with 1, the first with -1.
    EXPECT_EQ(r.mat->color(), r.dir == 1 ? Color(0, 1, 0, 1) : Color(1, 0, 0, 1));
    EXPECT_EQ(r.mat->mainTextureScale, Vec2(1.0f, float(-r.dir)));
    const float v = r.mat->mainTextureOffset.y;
    Step(3);
    // The offset falls by speed x dt per frame in both directions; only the sign of the texture
    // scale tells them apart.
    EXPECT_NEAR(r.mat->mainTextureOffset.y, v - 3 * 2.0f * dt, 1e-5f);
    EXPECT_EQ(r.mat->mainTextureOffset.x, 0.0f);

    struct Case {
        float v;
        int dir;
        float drag;
    };
    // 0.5 itself still belongs to -1. The drag is negSpeed for -1 and posSpeed for 1.
    for (const Case c : {Case{0.5f, -1, 0.5f}, Case{0.0f, -1, 0.5f}, Case{0.5001f, 1, 1.5f}, Case{1.0f, 1, 1.5f}}) {
        r.ChooseDirection(c.v);
        EXPECT_EQ(r.dir, c.dir) << c.v;
        EXPECT_EQ(r.dragSpeed, c.drag) << c.v;
    }
}

TEST_F(RampTest, TheAvatarOnARampMovesAtItsFactorForOneStepAtATime) {
    Load();
    player->verSpeed = 9.0f;
    player->boundaryX = 3.0f;
    Step();
    RampController& r = *ramp->GetComponent<RampController>();
    // Sets the fast factor whatever direction was chosen, so the expected step is known.
    r.dragSpeed = 1.5f;
    // The ramp spans z 5..15; the capsule-less avatar reaches it by its origin point.
    player->gameObject().AddComponent<SphereCollider>();
    float z = player->transform().position().z;
    int fast = 0, normal = 0;
    for (int i = 0; i < 90; ++i) {
        Step();
        const float step = player->transform().position().z - z;
        z = player->transform().position().z;
        // Every step must match one of the two speeds. A factor applied twice, 1.5 x 1.5 = 2.25,
        // would match neither and be reported.
        if (std::abs(step - 9.0f * 1.5f * dt) < 1e-4f)
            ++fast;
        else if (std::abs(step - 9.0f * dt) < 1e-4f)
            ++normal;
        else
            ADD_FAILURE() << "step " << step;
    }
    EXPECT_GT(fast, 15);
    EXPECT_GT(normal, 30);
    EXPECT_EQ(player->speedMul, 1.0f) << "reset after every move";
}
