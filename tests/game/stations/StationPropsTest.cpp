/*
 * Checks the cup spots, their pain marks, the hand that sets cups down and lifts them, and a
 * camera target, on a station level stepped frame by frame. The fixture loads the level and runs
 * one frame, after which the helpers reach the props through the game manager's interaction
 * handler. Tests call a prop's method directly or start one of the hand's routines, then step and
 * read renderers, colliders and animator time. What happens inside the starting call is checked
 * before the first step.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/SceneObject.h"
#include "game/flow/GameManager.h"
#include "game/stations/CupPoints.h"
#include "game/stations/InteractionHandler.h"
#include "game/stations/MakeupCamTar.h"
#include "game/stations/MassageHand.h"
#include "game/stations/PainController.h"
#include "game/stations/StationLevel.h"
#include "support/GameFixture.h"

using namespace engine;
using game::CupPoints;
using game::MassageHand;
using game::PainController;

namespace {
class StationPropsTest : public testing_support::GameFixture {
protected:
    StationPropsTest() {
        // The avatar stands still far before the first station: the props are driven by hand.
        station_test::LevelOptions o;
        o.playerZ = 0.0f;
        o.playerVerSpeed = 0.0f;
        LoadLevel(station_test::StationLevel(o));
        Step();
    }
    // Found through the controller: it sits under the first station once the level starts.
    game::InteractionHandler& Handler() { return *game::GameManager::instance->interactionHan; }
    // The index goes into the handler's list without a check here, so it must name a spot the
    // level has.
    CupPoints& Spot(int i) { return *Handler().cuppings[size_t(i)]; }
    PainController& Pain(int i) { return *Spot(i).painCon; }
    float Alpha(int i) { return Pain(i).sprRen->color.a; }
    MassageHand& Hand() { return *Handler().massageHand; }
    Animator& Anim() { return *Hand().anim; }
    bool SpotColliderOn(int i) { return Spot(i).gameObject().GetComponent<Collider>()->enabled(); }
};
}  // namespace

TEST_F(StationPropsTest, TheRingHasTwentyPointsOfTwentyDegreesAtHalfTheRadiusAndClosesOverItsStart) {
    // Points 0 to 17 go once round the circle at 20 degrees each, so 18 and 19 fall on 0 and 1
    // again. Point 4 stands at 4 x 20 = 80 degrees.
    const LineRenderer& lr = *Spot(0).lr;
    ASSERT_EQ(lr.positionCount(), 20);
    EXPECT_EQ(lr.GetPosition(0), Vec3(1.0f, 0.5f, 0.0f));
    const float a = 80.0f * kDeg2Rad;
    EXPECT_NEAR(lr.GetPosition(4).x, std::cos(a), 1e-5f);
    EXPECT_NEAR(lr.GetPosition(4).z, std::sin(a), 1e-5f);
    for (int repeat : {18, 19}) {
        const Vec3 d = lr.GetPosition(repeat) - lr.GetPosition(repeat - 18);
        EXPECT_LT(glm::length(d), 1e-5f) << "point " << repeat;
    }
}

TEST_F(StationPropsTest, PlacingShowsTheCupAndFadesThePainInRemovingFadesItOutEvenWithoutACup) {
    Spot(0).PlaceCup();
    EXPECT_TRUE(Spot(0).meshRen->enabled());
    EXPECT_FALSE(Spot(0).lr->enabled());
    EXPECT_NEAR(Alpha(0), 0.5f * dt, 1e-6f) << "the fade's first step runs inside the call";
    // With the step taken inside the call this makes sixty, still just short of full; the next one
    // reaches exactly 1.
    Step(59);
    EXPECT_LT(Alpha(0), 1.0f);
    Step();
    EXPECT_FLOAT_EQ(Alpha(0), 1.0f) << "two seconds of frame time";

    // Spot 1 never had a cup: its cup stays off, its ring untouched, its pain fades from full.
    Spot(1).RemoveCup();
    EXPECT_FALSE(Spot(1).meshRen->enabled());
    EXPECT_TRUE(Spot(1).lr->enabled());
    EXPECT_NEAR(Alpha(1), 1.0f - 0.5f * dt, 1e-6f);
    Step(60);
    EXPECT_FLOAT_EQ(Alpha(1), 0.0f);

    Spot(0).RemoveCup();
    EXPECT_FALSE(Spot(0).meshRen->enabled());
    EXPECT_FALSE(Spot(0).lr->enabled()) << "the ring stays hidden once a cup stood there";
}

TEST_F(StationPropsTest, HealingClampsAndAFullHealHidesThePainSpotForGood) {
    struct Case {
        float healPt;
        float healVal;
        bool stillThere;
    };
    // The cases run in order on the same pain spot, so the heal values add up: 0.4, 0.8, then 1.2
    // cut to 1. The last case takes the value back to 0 and alpha back to 1, yet collider and
    // sprite stay off.
    const Case cases[] = {{0.4f, 0.4f, true}, {0.4f, 0.8f, true}, {0.4f, 1.0f, false}, {-3.0f, 0.0f, false}};
    PainController& pain = Pain(0);
    for (const Case& c : cases) {
        pain.Heal(c.healPt);
        EXPECT_FLOAT_EQ(pain.GetHealPercent(), c.healVal) << c.healPt;
        EXPECT_FLOAT_EQ(pain.sprRen->color.a, 1.0f - c.healVal);
        EXPECT_EQ(pain.coll->enabled(), c.stillThere);
        EXPECT_EQ(pain.sprRen->enabled(), c.stillThere);
    }
    PainController& other = Pain(1);
    other.Heal(-0.5f);
    EXPECT_EQ(other.GetHealPercent(), 0.0f);
    EXPECT_EQ(other.sprRen->color.a, 1.0f);
    EXPECT_TRUE(other.coll->enabled());
    // Healed to exactly 1.0, not past it: healed all the same.
    other.Heal(0.5f);
    EXPECT_TRUE(other.coll->enabled());
    other.Heal(0.5f);
    EXPECT_EQ(other.GetHealPercent(), 1.0f);
    EXPECT_FALSE(other.coll->enabled());
    EXPECT_FALSE(other.sprRen->enabled());
}

TEST_F(StationPropsTest, TheHandSetsTheCupDownOnlyPastSevenTenthsOfPlaceIt) {
    Hand().StartRoutine(Hand().PlaceCup(&Spot(0)));
    EXPECT_FALSE(SpotColliderOn(0)) << "off at once, so the next ray misses the spot";
    float seenBefore = -1.0f;  // normalised time of "PlaceIt" as the frame before left it
    bool placed = false;
    // Forty frames bound the wait, so a cup that is never placed fails the assertion after the
    // loop instead of hanging the test.
    for (int frame = 0; frame < 40 && !placed; ++frame) {
        Step();
        placed = Spot(0).meshRen->enabled();
        if (placed) {
            EXPECT_GT(seenBefore, 0.7f);
            break;
        }
        // Noted after the frame, to be compared when the next one places the cup. Any other state
        // counts as -1, so a cup placed before "PlaceIt" began would fail the check above.
        const auto info = Anim().GetCurrentStateInfo();
        seenBefore = info.IsName("PlaceIt") ? info.normalizedTime : -1.0f;
    }
    ASSERT_TRUE(placed);
    EXPECT_LT(seenBefore, 0.7f + 2.0f * dt / 0.6f) << "and at the first frame it could";
    EXPECT_FALSE(SpotColliderOn(0)) << "stays off until the station ends";
}

TEST_F(StationPropsTest, TheHandLiftsTheCupAsItEntersRemoveItAndDropsItPastNineTenths) {
    Transform& heldCup = *Hand().cup;
    Hand().PrepareHand(game::InteractionPhase::Cupping);
    EXPECT_TRUE(heldCup.gameObject().activeSelf()) << "only de-cupping empties the hand";
    Hand().PrepareHand(game::InteractionPhase::DeCupping);
    EXPECT_FALSE(heldCup.gameObject().activeSelf());

    // Shown straight through the renderer, so there is a cup to lift without running PlaceCup and
    // its fade first.
    Spot(0).meshRen->SetEnabled(true);
    Hand().StartRoutine(Hand().RemoveCup(&Spot(0)));
    EXPECT_FALSE(SpotColliderOn(0));
    Step();  // the animator enters "RemoveIt"
    EXPECT_TRUE(Spot(0).meshRen->enabled());
    Step();
    EXPECT_FALSE(Spot(0).meshRen->enabled());
    EXPECT_TRUE(heldCup.gameObject().activeSelf());
    float seen = 0.0f;
    // The time is read before the step, so once the held cup vanishes it holds what the frame
    // before had reached. The limit of 2 ends the loop if the clip runs on with the cup still in
    // hand.
    while (heldCup.gameObject().activeSelf() && seen < 2.0f) {
        seen = Anim().GetCurrentStateInfo().normalizedTime;
        Step();
    }
    EXPECT_GT(seen, 0.9f);
    EXPECT_LT(seen, 0.9f + 2.0f * dt / 0.6f);
}

TEST_F(StationPropsTest, TheCameraTargetStaysOnTheTrackAxisAtItsHeightLevelWithTheAvatar) {
    SceneObject& avatar = Make("Runner");
    avatar.transform().SetPosition({2, 0.7f, 50});
    auto& target = Make("Target").AddComponent<game::MakeupCamTar>();
    target.player = &avatar.transform();
    target.yOffset = 3;
    // The avatar's x of 2 and height of 0.7 must not show up in the result: x is held at 0, y is
    // the offset, and z alone follows the avatar.
    Step();
    EXPECT_EQ(target.transform().position(), Vec3(0, 3, 50));
}
