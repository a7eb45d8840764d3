/*
 * Puts bottles and chest boxes into the shared items level and checks what bullets, the avatar's
 * touch and collectors do to them. Place clones an item, Hit puts a bullet inside it, and Touch
 * moves the avatar onto it; Hit and Touch also step one frame, because triggers report in the next
 * one. A bottle goes from standing to hopping to sliding in the player's followPlayers line, while
 * a chest box fills until it vanishes or ends the run. The avatar's speed is 0, so it goes only
 * where a test puts it.
 */
#include <gtest/gtest.h>

#include "ItemsLevel.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextLabel.h"
#include "engine/scene/Scene.h"
#include "game/flow/GameManager.h"
#include "game/items/ColorFiller.h"
#include "game/items/SpaBottle.h"
#include "game/player/PlayerMovement.h"
#include "support/EventRecorder.h"
#include "support/GameFixture.h"

using namespace engine;
using game::ColorFiller;
using game::PlayerMovement;
using game::SpaBottle;

namespace {
class BottleTest : public testing_support::GameFixture {
protected:
    // Must return void, since a failed ASSERT_NE returns from the function it stands in.
    // `extraScene` is appended to the level's scene list and so starts with a comma.
    void Load(const std::string& extraScene = "") {
        LoadLevel(items_test::ItemsLevel(0.0f, extraScene));
        player = PlayerMovement::instance.Get();
        ASSERT_NE(player, nullptr);
    }
    /// A clone of a template at `at`; its set-up runs in the next frame.
    ColorFiller& Place(const std::string& tmpl, Vec3 at) {
        // The clone gets no parent and becomes a scene root, which the sliding test relies on when
        // it walks scene.roots(). Fields changed before the next Step are in place when the set-up
        // runs.
        SceneObject& o = Scene::Clone(*scene.FindTemplate(tmpl), at, Quat(1, 0, 0, 0));
        return *o.GetComponent<ColorFiller>();
    }
    /// A bullet appears inside the item; the trigger reports it in the next frame.
    void Hit(const ColorFiller& item) {
        // The bullet starts at the item's centre, so a hit needs no flight time and each call
        // counts once.
        Scene::Clone(*scene.FindTemplate("Bullet"), item.transform().position(), Quat(1, 0, 0, 0));
        Step();
    }
    /// The avatar steps onto `at` (its movement step keeps it there).
    void Touch(Vec3 at) {
        // Both places are set because the movement step works from `pos`; a change to the
        // transform alone would not last.
        player->pos = Vec3(at.x, 0.0f, at.z);
        player->transform().SetPosition(player->pos);
        Step();
    }
    // Far behind every item, so a touch does not go on while the bottle hops or slides.
    void AvatarAway() { Touch({0, 0, -50}); }
    // The shown level runs from 0.1 for empty to 0.9 for full, so it is not equal to fillVal.
    static float Oil(ColorFiller& b) {
        return b.gameObject().transform().Find("Oil")->gameObject().GetComponent<MeshRenderer>()->GetFloat(
            "_FillAmount");
    }
    static bool ColliderOn(ColorFiller& b) { return b.gameObject().GetComponent<Collider>()->enabled(); }
    bool InLine(const ColorFiller& b) const {
        for (const Ref<ColorFiller>& f : player->followPlayers)
            if (f == &b) return true;
        return false;
    }
    PlayerMovement* player = nullptr;
};
}  // namespace

TEST_F(BottleTest, FourQuarterHitsFillItAndItHopsToTheLaneThenSlidesAlongIt) {
    Load();
    ColorFiller& bottle = Place("Bottle", {1, 0.5f, 40});
    ColorFiller& other = Place("Bottle", {-1, 0.5f, 30});
    Step();
    EXPECT_EQ(bottle.transform().position(), Vec3(1, 0.5f, 40)) << "a placed bottle keeps its x";
    EXPECT_NEAR(Oil(bottle), 0.1f, 1e-6f) << "starts showing the empty level";
    // The shown oil goes 0.3, 0.5, 0.7, and the collider stays on until the bottle is full.
    for (int hit = 1; hit <= 3; ++hit) {
        Hit(bottle);
        EXPECT_NEAR(bottle.spaBottle->fillVal, 0.25f * float(hit), 1e-6f);
        EXPECT_NEAR(Oil(bottle), 0.1f + 0.8f * 0.25f * float(hit), 1e-6f) << "linear from min to max";
        EXPECT_TRUE(ColliderOn(bottle));
    }
    EXPECT_NEAR(Oil(other), 0.1f, 1e-6f) << "bottles of one template fill their own oil";

    Hit(bottle);
    EXPECT_TRUE(bottle.oilComp);
    EXPECT_FALSE(ColliderOn(bottle)) << "the hop starts on the fourth hit: bullets pass through";
    // The first part of the hop already runs in the frame of the hit, moving from x 1 towards the
    // lane at -4.
    EXPECT_LT(bottle.transform().position().x, 1.0f);
    float highest = 0.0f;
    // Starts at 1 because Hit has already stepped the hop's first frame. Joining the line marks
    // the landing.
    int frames = 1;
    for (; frames < 20 && !InLine(bottle); ++frames) {
        Step();
        highest = std::max(highest, bottle.transform().position().y);
    }
    EXPECT_NEAR(frames * dt, 1.0f / 3.0f, 1.5f * dt) << "the hop lasts about a third of a second";
    EXPECT_GT(highest, 2.0f) << "an arc up to 4 high";
    // The landing is at the lane's x, 3 further along z and at the bottle's own height.
    EXPECT_EQ(bottle.transform().position(), Vec3(-4, 0.5f, 43));
    EXPECT_TRUE(ColliderOn(bottle));
    EXPECT_EQ(bottle.tarPos.x, -4.0f);

    // About one second at speed 2. The tolerance of two frames of sliding allows for when the
    // slide begins.
    Step(31);
    EXPECT_TRUE(bottle.released);
    EXPECT_NEAR(bottle.transform().position().z, 43.0f + 2.0f, 2.0f * 2 * dt) << "slides at sideTrackSpeed";
    EXPECT_EQ(bottle.transform().position().x, -4.0f);
    EXPECT_EQ(bottle.transform().position().y, 0.5f);

    // A full bottle still pops when hit but fills no further.
    const Vec3 rest = bottle.transform().localScale();
    // The bottle is in the line with its collider on again, so a bullet reaches it. The scale must
    // come back exactly, or repeated hits would slowly change its size.
    Hit(bottle);
    EXPECT_GT(bottle.transform().localScale().x, rest.x);
    EXPECT_EQ(bottle.spaBottle->fillVal, 1.0f);
    Step(10);
    EXPECT_EQ(bottle.transform().localScale(), rest);
    EXPECT_EQ(player->followPlayers.size(), 1u) << "only a hop adds to the line";
}

TEST_F(BottleTest, ATouchSendsABottleAsItIsAndTheLineKeepsArrivalOrder) {
    Load();
    ColorFiller& first = Place("Bottle", {1, 0.5f, 40});
    ColorFiller& second = Place("Bottle", {-1, 0.8f, 60});
    // Differs from the template's 2, so the last check can tell whether the bottles share a speed.
    second.sideTrackSpeed = 5.0f;
    Step();
    Hit(first);
    Touch(first.transform().position());
    EXPECT_FALSE(ColliderOn(first)) << "touched: it leaves the track at once";
    AvatarAway();
    // 12 frames are 0.4 s, longer than the hop's third of a second.
    Step(12);
    ASSERT_TRUE(InLine(first));
    EXPECT_EQ(first.spaBottle->fillVal, 0.25f) << "keeps its partial fill";
    EXPECT_FALSE(first.oilComp);

    Touch(second.transform().position());
    AvatarAway();
    Step(12);
    ASSERT_EQ(player->followPlayers.size(), 2u);
    EXPECT_EQ(player->followPlayers[0].Get(), &first);
    EXPECT_EQ(player->followPlayers[1].Get(), &second);
    EXPECT_EQ(second.transform().position().y, 0.8f) << "lands at its own height";

    // Sampled once both bottles slide, so after 30 frames, one second, the distance equals the
    // speed.
    const float z1 = first.transform().position().z, z2 = second.transform().position().z;
    Step(30);
    EXPECT_NEAR(first.transform().position().z - z1, 2.0f, 1e-3f);
    EXPECT_NEAR(second.transform().position().z - z2, 5.0f, 1e-3f) << "each at its own speed";
}

TEST_F(BottleTest, AnUnplacedBottleDrawsItsXAndASlidingOneStaysWithinTheBand) {
    Load();
    int sliding = 0;
    for (int i = 0; i < 12; ++i) {
        ColorFiller& b = Place("Bottle", {2, 0.5f, 20.0f + 3.0f * float(i)});
        // Cleared before the first step, so the set-up takes the bottle as unplaced and draws its
        // x; the set-up then raises the flag again.
        b.posSet = false;
        b.moveSpeed = 6.0f;
        Step();
        const float x = b.transform().position().x;
        // A sliding bottle starts within 0.5 and may already have moved one frame of 0.2, so its
        // limit is 0.7; a standing one may be anywhere up to 2.5.
        EXPECT_LE(std::abs(x), b.isMoveable ? 2.5f * 0.2f + 6.0f * dt : 2.5f) << "one fifth of it when sliding";
        EXPECT_TRUE(b.posSet);
        sliding += b.isMoveable ? 1 : 0;
    }
    // Whether a bottle slides is drawn too. Both kinds must turn up among the twelve, or one of
    // the two limits above was never tried.
    EXPECT_GT(sliding, 0);
    EXPECT_LT(sliding, 12);
    // Two seconds of sliding: always back within the band by the next step.
    for (int f = 0; f < 60; ++f) {
        Step();
        for (const SceneObject* o : scene.roots()) {
            if (const ColorFiller* b = o->GetComponent<ColorFiller>()) {
                // A bottle may pass the edge by one step before it turns: 2.5 + 0.2 = 2.7.
                EXPECT_LE(std::abs(b->transform().position().x), 2.5f + 6.0f * dt);
            }
        }
    }
}

TEST_F(BottleTest, CollectorsTakeBottlesOffTheLineAndIgnoreEverythingElse) {
    // The collector's reaction can be bound to any operation; here the avatar's bullet release,
    // whose time stamp shows the call.
    Load(R"(, { "name": "Collector", "position": [-4, 0.5, 45.5],
        "components": [{ "type": "BoxCollider", "size": [2, 2, 1], "isTrigger": true },
                       { "type": "BottleCollector",
                         "onCollect": { "target": { "ref": "/Player" }, "operation": "ReleaseBullet" } }] })");
    ColorFiller& bottle = Place("Bottle", {1, 0.5f, 40});
    Step();
    Touch(bottle.transform().position());
    AvatarAway();
    Step(12);
    ASSERT_TRUE(InLine(bottle));
    // The bottle lands at z 43 and the collector's box begins at 45, so at speed 2 it gets there
    // within about a second.
    Step(30);
    EXPECT_FALSE(bottle.gameObject().activeSelf()) << "reached the collector at z 45";
    EXPECT_TRUE(player->followPlayers.empty());
    EXPECT_GT(player->lastShoot, 0.0f);

    // Not in the line, still taken; a bullet is not a bottle.
    ColorFiller& stray = Place("Bottle", {-4, 0.5f, 45.5f});
    SceneObject& bullet = Scene::Clone(*scene.FindTemplate("Bullet"), Vec3(-4, 0.5f, 45.5f), Quat(1, 0, 0, 0));
    Step(2);
    EXPECT_FALSE(stray.gameObject().activeSelf());
    EXPECT_TRUE(bullet.activeSelf());
}

TEST_F(BottleTest, ChestBoxesShowTheirStrengthAndVanishWithAShine) {
    Load();
    struct Case {
        int strength;
        int hitsToVanish;
    };
    // Strength 10 fills by a half per hit and 15 by a third; strength 0 is the edge case and goes
    // at the first hit.
    const Case cases[] = {{10, 2}, {0, 1}, {15, 3}};
    float z = 20.0f;
    for (const Case& c : cases) {
        ColorFiller& box = Place("ChestBox", {0.5f, 0.5f, z += 5.0f});
        box.SetStrength(c.strength, 7);
        Step();
        EXPECT_TRUE(box.isEndArea);
        EXPECT_FALSE(box.isMoveable);
        EXPECT_EQ(box.transform().position(), Vec3(0.5f, 0.5f, z)) << "its set-up leaves it where it was put";
        const TextLabel& label = *box.fillTxt;
        EXPECT_EQ(label.text, std::to_string(c.strength));
        // Leaves the last hit for later. For strength 0 the loop does not run, so that box is hit
        // only once, below.
        for (int hit = 1; hit < c.hitsToVanish; ++hit) {
            Hit(box);
            EXPECT_TRUE(box.gameObject().activeSelf()) << c.strength << " hit " << hit;
            EXPECT_EQ(label.text, "") << "cleared by the first fill";
        }
        Step(10);
        EXPECT_EQ(box.transform().position(), Vec3(0.5f, 0.5f, z)) << "never slides";
        Hit(box);
        EXPECT_FALSE(box.gameObject().activeSelf()) << c.strength;
        // The search goes through the first folder of "Effects" and wants an active effect exactly
        // where the box stood. The boxes stand at z 25, 30 and 35, so a shine left by an earlier
        // one cannot match.
        bool shine = false;
        for (const SceneObject* o : scene.roots())
            if (o->name() == "Effects")
                for (int i = 0; i < o->transform().GetChild(0).childCount(); ++i) {
                    const Transform& fx = o->transform().GetChild(0).GetChild(i);
                    shine |= fx.gameObject().activeSelf() && fx.position() == Vec3(0.5f, 0.5f, z);
                }
        EXPECT_TRUE(shine) << "a ShineFX where the box stood, strength " << c.strength;
    }
}

TEST_F(BottleTest, RunningIntoAStandingChestBoxEndsTheRunWithTheHopBack) {
    Load();
    ColorFiller& box = Place("ChestBox", {0, 0.5f, 30});
    box.SetStrength(10, 0);
    Step();
    Touch({0, 0, 29.6f});
    EXPECT_EQ(game::GameManager::instance->gameState, game::GameState::Completed);
    EXPECT_TRUE(box.gameObject().activeSelf()) << "a touch does not fill it";
    Step(20);
    // The hop back moves only the transform, by 3. It lasts because the movement step no longer
    // writes `pos` to the transform once the run has ended.
    EXPECT_NEAR(player->transform().position().z, 29.6f - 3.0f, 1e-4f);
    EXPECT_EQ(player->pos.z, 29.6f) << "the hop leaves the avatar's own record alone";
}

TEST_F(BottleTest, HitsHopsBurstsAndTheWallRaiseTheirEventsOncePerMoment) {
    using testing_support::EventRecorder;
    Load();
    ColorFiller& bottle = Place("Bottle", {1, 0.5f, 30});
    ColorFiller& box = Place("ChestBox", {0, 0.5f, 40});
    // The recorders are bound before the first frame and the first hit, so no event can be missed.
    // Each one keeps the values it was called with, in order.
    EventRecorder& bottleHits = EventRecorder::BindTo(bottle.onHit, Make("BottleHits"));
    EventRecorder& hops = EventRecorder::BindTo(bottle.onRelease, Make("Hops"));
    EventRecorder& boxHits = EventRecorder::BindTo(box.onHit, Make("BoxHits"));
    EventRecorder& bursts = EventRecorder::BindTo(box.onBurst, Make("Bursts"));
    EventRecorder& walls = EventRecorder::BindTo(box.onPlayerHit, Make("Walls"));
    box.SetStrength(15, 0);
    Step();

    // Each hit tells how full it left the item: a chest box's sound rises with it.
    for (int i = 0; i < 4; ++i) Hit(bottle);
    // Quarters add up exactly in binary, so these floats can be compared directly; the thirds of
    // the chest box below need a tolerance.
    EXPECT_EQ(bottleHits.values, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(hops.values.size(), 1u) << "the full bottle hops once";
    // Comes while the hop is still under way and the collider is off, so neither the fill nor the
    // event count changes.
    Hit(bottle);
    EXPECT_EQ(bottleHits.values.size(), 4u) << "a hopping bottle takes no more hits";
    for (int i = 0; i < 3; ++i) Hit(box);
    ASSERT_EQ(boxHits.values.size(), 3u);
    EXPECT_NEAR(boxHits.values[0], 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(boxHits.values[1], 2.0f / 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(boxHits.values[2], 1.0f);
    EXPECT_EQ(bursts.values.size(), 1u);
    EXPECT_TRUE(walls.values.empty());

    // The first box has burst, so a new one is needed to be run into. The touch's single frame
    // must raise the event exactly once.
    ColorFiller& wall = Place("ChestBox", {0, 0.5f, 60});
    EventRecorder& wallHits = EventRecorder::BindTo(wall.onPlayerHit, Make("WallHits"));
    wall.SetStrength(10, 0);
    Step();
    Touch({0, 0, 59.6f});
    EXPECT_EQ(wallHits.values.size(), 1u);
}
