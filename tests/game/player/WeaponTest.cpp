#include <gtest/gtest.h>

#include "PlayerLevel.h"
#include "game/player/Bullet.h"
#include "game/player/GunController.h"
#include "game/player/PlayerMovement.h"
#include "support/GameFixture.h"

using namespace engine;
using game::Bullet;
using game::BulletData;
using game::PlayerMovement;

namespace {
// The fire animation releases the bullet 0.1 s after the trigger (half of a 0.2 s state).
const char* kAnimatedGun = R"([
  {"type": "GunController", "gunAnim": {"ref": "."}},
  {"type": "Animator", "graph": {
    "triggers": ["Shoot"],
    "states": [{"name": "Idle", "length": 1, "loop": true},
               {"name": "Shoot", "length": 0.2, "events": [{"time": 0.5, "operation": "ReleaseBullet"}]}],
    "transitions": [{"trigger": "Shoot", "to": "Shoot"}, {"from": "Shoot", "atEnd": true, "to": "Idle"}]}}
])";

class WeaponTest : public testing_support::GameFixture {
protected:
    void Load(const std::string& extraScene = "") {
        LoadLevel(player_test::PlayerLevel(kAnimatedGun, extraScene));
        player = PlayerMovement::instance.Get();
        ASSERT_NE(player, nullptr);
    }
    /// Runs `frames` frames and returns the times (since load) at which bullets left the gun.
    std::vector<float> Releases(int frames) {
        std::vector<float> times;
        float last = player->lastShoot;
        for (int i = 0; i < frames; ++i) {
            Step();
            if (player->lastShoot != last) times.push_back(last = player->lastShoot);
        }
        return times;
    }
    int BulletObjects() { return scene.Find("Bullets")->transform().childCount(); }
    PlayerMovement* player = nullptr;
};
}  // namespace

TEST_F(WeaponTest, FiresAtItsRatePlusTheAnimationUpToItsEvent) {
    Load();
    Step();
    EXPECT_EQ(player->bulletData.curSpeed, 2.0f) << "raised by 1 before the first frame";
    EXPECT_EQ(player->bulletData.range, 10.0f);
    const std::vector<float> times = Releases(150);
    ASSERT_GE(times.size(), 7u);
    EXPECT_GT(times[0], 0.6f - 1e-4f) << "no shot before 1 / curSpeed seconds, then 0.1 s of animation";
    EXPECT_LT(times[0], 0.6f + 2 * dt);
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 0.6f - 1e-4f);
        EXPECT_LE(times[i] - times[i - 1], 0.6f + dt + 1e-4f);
    }
}

TEST_F(WeaponTest, BulletsComeBackToThePoolFirstInFirstOut) {
    Load();
    // range 10 at 30 units/s: a bullet is out for about 0.33 s, less than the 0.6 s between
    // shots, so after the first clone every shot reuses the bullet that came back.
    Releases(150);
    EXPECT_EQ(BulletObjects(), 1);

    auto release = [&] {
        player->ReleaseBullet();
        Transform& container = scene.Find("Bullets")->transform();
        return container.GetChild(container.childCount() - 1).gameObject().GetComponent<Bullet>();
    };
    Bullet* pooled = player->inactiveBullets.empty() ? nullptr : player->inactiveBullets[0].Get();
    Bullet* first = release();
    if (pooled) {
        EXPECT_EQ(first, pooled);
    }
    Bullet* a = release();
    Bullet* b = release();
    ASSERT_NE(a, b);
    const int objects = BulletObjects();
    b->Deactivate(true);
    a->Deactivate(true);
    a->Deactivate(false);  // a second report of the same bullet must not pool it twice
    EXPECT_EQ(player->inactiveBullets.size(), 2u);
    player->ReleaseBullet();
    EXPECT_TRUE(b->gameObject().activeSelf()) << "the first back is the first out";
    EXPECT_FALSE(a->gameObject().activeSelf());
    player->ReleaseBullet();
    EXPECT_TRUE(a->gameObject().activeSelf());
    EXPECT_EQ(BulletObjects(), objects) << "nothing cloned while the pool held bullets";
    EXPECT_EQ(b->bulletData.Get(), &player->bulletData);

    // A bullet in flight outlives a destroyed avatar: its shared record then reads null, and the
    // bullet stops where it is instead of reading the freed record.
    const Vec3 at = b->transform().position();
    Scene::Destroy(player->gameObject());
    Step(2);
    EXPECT_EQ(b->bulletData.Get(), nullptr);
    EXPECT_EQ(b->transform().position(), at);
}

TEST_F(WeaponTest, UpgradesClampRateRangeAndGun) {
    Load();
    Step();
    struct Case {
        const char* what;
        bool range;
        float inc;
        float expected;
        int gun;
    };
    // From rate 2 (bounds 1..4), range 10 (bounds 6..20), gun 0 of 3.
    const Case cases[] = {
        {"rate up", false, 1.5f, 3.5f, 1},
        {"rate past max", false, 5.0f, 4.0f, 2},
        {"zero still steps up", false, 0.0f, 4.0f, 2},
        {"rate down past min", false, -9.0f, 1.0f, 1},
        {"range up", true, 4.0f, 14.0f, 2},
        {"range past max", true, 40.0f, 20.0f, 2},
        {"range down", true, -4.0f, 16.0f, 1},
        {"range past min", true, -40.0f, 6.0f, 0},
        {"never below the first gun", true, -1.0f, 6.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.range)
            player->SetRange(c.inc, false);
        else
            player->SetSpeed(c.inc, false);
        EXPECT_EQ(c.range ? player->bulletData.range : player->bulletData.curSpeed, c.expected);
        EXPECT_EQ(player->curGunInd, c.gun);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(player->guns[size_t(i)]->gameObject().activeSelf(), i == c.gun) << "gun " << i;
        EXPECT_TRUE(player->canShoot);
    }
    player->SetSpeed(1.0f, true);
    EXPECT_EQ(player->curGunInd, 0) << "skipChange leaves the gun";
}

TEST_F(WeaponTest, BoundsGivenTheWrongWayRoundTestTheMinimumFirst) {
    Load();
    Step();
    // The lower bound is tested first, so a minimum above the maximum wins whenever it applies.
    struct Case {
        const char* what;
        bool range;
        float start;
        float expected;
    };
    const Case cases[] = {
        {"rate below both", false, 0.5f, 4.0f}, {"rate between", false, 2.0f, 4.0f},
        {"rate above both", false, 9.0f, 1.0f}, {"range below both", true, 3.0f, 20.0f},
        {"range between", true, 10.0f, 20.0f},  {"range above both", true, 30.0f, 6.0f},
    };
    BulletData& data = player->bulletData;
    data.minSpeed = 4.0f;
    data.maxSpeed = 1.0f;
    data.minRange = 20.0f;
    data.maxRange = 6.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.range) {
            data.range = c.start;
            player->SetRange(0.0f, true);
        } else {
            data.curSpeed = c.start;
            player->SetSpeed(0.0f, true);
        }
        EXPECT_EQ(c.range ? data.range : data.curSpeed, c.expected);
    }
}

TEST_F(WeaponTest, ARangeUpgradeReachesBulletsInFlight) {
    Load();
    Step();
    player->ironControlled = true;  // no auto-fire: the one bullet must not be launched again
    player->ReleaseBullet();
    Transform& container = scene.Find("Bullets")->transform();
    Bullet* bullet = container.GetChild(container.childCount() - 1).gameObject().GetComponent<Bullet>();
    const float start = bullet->startPos.z;
    Step(5);  // 5 units out of 10
    player->SetRange(8.0f, true);
    float farthest = 0.0f;
    while (bullet->gameObject().activeSelf()) {
        farthest = bullet->transform().position().z - start;
        Step();
    }
    EXPECT_GT(farthest, 17.0f);
    EXPECT_LE(farthest, 18.0f + 1e-3f);
}

TEST_F(WeaponTest, AStationAheadHoldsTheFireUnlessATargetIsInRange) {
    // A station 4 units ahead (within interAvoidanceDis 6) and nothing to shoot.
    Load(R"(, {"name": "Station", "layer": "Station", "position": [0.5, 1, 4],
               "components": [{"type": "BoxCollider", "size": [6, 2, 1], "isTrigger": true}]},
             {"name": "Target", "layer": "Target", "position": [0.5, 0.5, 8], "active": false,
               "components": [{"type": "BoxCollider", "size": [1, 1, 1], "isTrigger": true}]})");
    player->verSpeed = 0.0f;
    EXPECT_TRUE(Releases(60).empty());
    scene.Find("Target")->SetActive(true);
    EXPECT_FALSE(Releases(30).empty()) << "a target within range + 1 overrides the hold";
}
