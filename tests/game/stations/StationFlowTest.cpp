/*
 * Runs a small generated level frame by frame and checks how a station takes the avatar over, lets
 * the hand treat the patient, then releases the avatar and sends the controller on. Load builds
 * the level and caches the controller and the avatar; StartTreatment and RunToExit then step until
 * the hand is taken or the station reports its end, so Load has to come first. A frame lasts 1/30
 * second, so frame counts stand for times. Tests steer through simulated input or by writing
 * fields of the live components between steps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/ParticleEffect.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextLabel.h"
#include "engine/scene/SceneObject.h"
#include "game/effects/CashHandler.h"
#include "game/effects/ParticleController.h"
#include "game/flow/GameManager.h"
#include "game/player/GunController.h"
#include "game/player/PlayerMovement.h"
#include "game/stations/CupPoints.h"
#include "game/stations/InteractionArea.h"
#include "game/stations/InteractionHandler.h"
#include "game/stations/MassageHand.h"
#include "game/stations/PainController.h"
#include "game/stations/StationLevel.h"
#include "support/GameFixture.h"

using namespace engine;
using game::InteractionArea;
using game::InteractionHandler;
using game::InteractionPhase;

namespace {
// The two pointers refer into the loaded scene: they are null until Load, and stale after
// scene.Clear() until Load runs again. The helpers follow them, and the results of scene.Find,
// without a null check, so they need a loaded level.
class StationFlowTest : public testing_support::GameFixture {
protected:
    void Load(const station_test::LevelOptions& o = {}) {
        LoadLevel(station_test::StationLevel(o));
        handler = scene.Find("Treatment")->GetComponent<InteractionHandler>();
        avatar = game::PlayerMovement::instance.Get();
    }
    /// Steps until the player has the hand (the avatar starts in station 0's entry box).
    void StartTreatment() {
        // The cap of 60 frames, two seconds, turns a treatment that never starts into a failed
        // assertion instead of an endless loop. ASSERT_TRUE leaves only this helper; the calling
        // test carries on.
        for (int i = 0; i < 60 && !handler->massageStarted; ++i) Step();
        ASSERT_TRUE(handler->massageStarted);
    }
    /// Steps until the current station's exit has been reached; returns the frames it took.
    int RunToExit(InteractionArea& area) {
        int frames = 0;
        // The hand starts at world z 22 (station 20 plus controller offset 2) and moves 1 unit per
        // second towards the exit box around z 26, so 300 frames are ample. The check below is an
        // EXPECT because gtest's fatal assertions need a function returning void.
        while (!area.zoomCompleted && frames < 300) {
            Step();
            ++frames;
        }
        EXPECT_TRUE(area.zoomCompleted);
        return frames;
    }
    InteractionArea& Area(int i) { return *scene.Find("Station" + std::to_string(i))->GetComponent<InteractionArea>(); }
    game::CupPoints& Spot(int i) { return *handler->cuppings[size_t(i)]; }
    game::PainController& Pain(int i) { return *Spot(i).painCon; }
    Transform& Hand() { return handler->massageHand->transform(); }
    bool Active(const char* path) { return scene.Find(path)->activeSelf(); }

    InteractionHandler* handler = nullptr;
    game::PlayerMovement* avatar = nullptr;
};
}  // namespace

TEST_F(StationFlowTest, WithoutInputTheHandAdvancesStraightAndCarriesTheAvatar) {
    Load();
    StartTreatment();
    const Vec3 start = Hand().localPosition();
    EXPECT_EQ(start, handler->startPos) << "brought to its start point";
    // With verSpeed 1, 30 frames should add one unit of z. That sum of small steps gets a
    // tolerance, while x and y must not change at all and are compared exactly.
    Step(30);
    EXPECT_NEAR(Hand().localPosition().z - start.z, handler->verSpeed * 1.0f, 1e-4f);
    EXPECT_EQ(Hand().localPosition().x, start.x);
    EXPECT_EQ(Hand().localPosition().y, start.y);
    EXPECT_EQ(avatar->transform().position(), Hand().position());
}

TEST_F(StationFlowTest, FullRightInputSteersAtTwiceTheSideSpeedUpToTheBound) {
    Load();
    StartTreatment();
    handler->boundaryX = 100.0f;  // room to measure the speed first
    Input::SetKeyState(Key::Right, true);
    // Key and drag push right together, which gives the factor 2: 2 * 3 / 30 = 0.2 units per
    // frame. The drag lasts 60 frames and so outlives the 21 stepped here. The first 15 are not
    // measured; only the sixteenth has to show full speed.
    Input::Drag({100, 100}, {3000, 0}, 2.0f);
    Step(15);
    const float x0 = Hand().localPosition().x;
    Step();
    EXPECT_NEAR(Hand().localPosition().x - x0, 2.0f * handler->horSpeed * dt, 1e-4f);
    // Five more frames at 0.2 would add a whole unit, so ending at exactly 0.8 shows the clamp,
    // which also has to pull back a hand already beyond the bound.
    handler->boundaryX = 0.8f;
    Step(5);
    EXPECT_EQ(Hand().localPosition().x, 0.8f);
}

TEST_F(StationFlowTest, OnlyTheAxisTiltsTheHandUpToSixtyDegreesAtThreeHundredPerSecond) {
    Load();
    StartTreatment();
    const Quat rest = FromEuler(handler->gunInitRot);
    Input::Drag({100, 100}, {-3000, 0}, 1.0f);
    Step(10);
    EXPECT_LT(Angle(Hand().rotation(), rest), 1e-3f) << "a drag never turns the hand";

    // The leftward drag was given 30 frames and only 10 have passed, so it still pulls against the
    // key. The tilt must follow the key alone.
    Input::SetKeyState(Key::Right, true);
    Quat last = Hand().rotation();
    for (int i = 0; i < 30; ++i) {
        Step();
        // 300 degrees per second is 10 per frame, so 60 degrees take at least six frames and the
        // 30 stepped here are plenty.
        EXPECT_LE(Angle(last, Hand().rotation()), 300.0f * dt + 1e-3f);
        last = Hand().rotation();
    }
    EXPECT_NEAR(Angle(Hand().rotation(), rest), 60.0f, 1e-3f);
    // Angle yields a size without a direction; comparing with a +60 degree turn about Y also fixes
    // the axis and the sign.
    EXPECT_LT(Angle(Hand().rotation(), AngleAxis(60.0f, Vec3(0, 1, 0)) * rest), 1e-3f);
}

// An untouched spot keeps the level's state: mesh off, ring and collider on. Placing a cup turns
// the mesh on and the ring off, lifting leaves the mesh off and the ring on, and both switch the
// collider off.
TEST_F(StationFlowTest, OnlyCuppingAndDeCuppingTouchTheCupSpots) {
    struct Case {
        InteractionPhase phase;
        bool cupsPlaced;
        bool cupsTouched;
    };
    const Case cases[] = {{InteractionPhase::Oil, false, false},
                          {InteractionPhase(3), false, false},
                          {InteractionPhase::Cupping, true, true},
                          {InteractionPhase::DeCupping, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.phase));
        // Each case needs fresh spots, since the colliders switched off by one case would carry
        // over into the next.
        scene.Clear();
        Load();
        Step();
        // By the end of the first step the manager has given the controller station 0's phase,
        // Cupping, so the case's own phase is written only after that step.
        handler->interPhase = c.phase;
        RunToExit(Area(0));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Spot(i).meshRen->enabled(), c.cupsPlaced) << i;
            EXPECT_EQ(Spot(i).lr->enabled(), !c.cupsPlaced) << i << ": only a placed cup hides the ring";
            EXPECT_EQ(Spot(i).gameObject().GetComponent<Collider>()->enabled(), !c.cupsTouched) << i;
        }
    }
}

TEST_F(StationFlowTest, TheFifthCupLiftedInTheRunPlaysTheStarOnce) {
    Load();
    Step();
    handler->interPhase = InteractionPhase::DeCupping;
    handler->removalCount = 3;  // this station lifts the fourth, fifth and sixth
    ParticleEffect& star = *handler->starFX;
    int starts = 0;
    bool wasPlaying = false;
    int countAtStart = 0;
    for (int frame = 0; frame < 300 && handler->removalCount < 6; ++frame) {
        Step();
        // Counts changes from idle to playing, not frames. The star is set to 0.1 s with a 0.1 s
        // lifetime, and the spots lie 0.8 apart, about 24 frames, so a wrong second burst at the
        // sixth cup would show as a start of its own.
        if (star.IsPlaying() && !wasPlaying) {
            ++starts;
            countAtStart = handler->removalCount;
        }
        wasPlaying = star.IsPlaying();
    }
    Step(10);
    if (star.IsPlaying() && !wasPlaying) ++starts;
    EXPECT_EQ(handler->removalCount, 6);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(countAtStart, 5);
}

TEST_F(StationFlowTest, TheExitReleasesTheAvatarAfterOneSecondAndMovesTheControllerOnASecondLater) {
    Load();
    StartTreatment();
    RunToExit(Area(0));
    EXPECT_TRUE(Active("RunCam")) << "the cameras switch back at once";
    EXPECT_FALSE(Active("StationCam"));
    EXPECT_FALSE(handler->massageStarted);
    const Vec3 heldAt = avatar->transform().position();
    EXPECT_GT(heldAt.y, 1.0f) << "carried at the hand's height";

    int frames = 0;
    while (avatar->ironControlled && frames < 90) {
        Step();
        ++frames;
        // The step that releases the avatar may already move it, so the position is compared only
        // while it is still held.
        if (avatar->ironControlled) {
            EXPECT_EQ(avatar->transform().position(), heldAt) << "frozen until released";
        }
    }
    // The tolerance of one and a half frames accepts 29, 30 or 31 frames.
    EXPECT_NEAR(frames * dt, 1.0f, 1.5f * dt);
    EXPECT_TRUE(avatar->gunCon->gameObject().activeSelf());
    Step();
    EXPECT_EQ(avatar->transform().position().y, 0.0f) << "back at its run height";
    EXPECT_NEAR(avatar->transform().position().z, heldAt.z + avatar->verSpeed * dt, 1e-4f) << "from where it was left";

    // Begins at 1 because the single step above already belongs to the second that follows the
    // release.
    frames = 1;
    while (handler->transform().parent() != &Area(1).transform() && frames < 90) {
        Step();
        ++frames;
    }
    EXPECT_NEAR(frames * dt, 1.0f, 1.5f * dt);
    EXPECT_EQ(handler->interPhase, InteractionPhase::DeCupping);
    EXPECT_EQ(Area(1).interactionHan.Get(), handler);
    EXPECT_EQ(handler->transform().localPosition(), Area(1).interHanLocalPos);
    EXPECT_EQ(Hand().localPosition(), handler->gunInitPos);
    EXPECT_LT(Angle(scene.Find("StationCam")->transform().rotation(), AngleAxis(40.0f, Vec3(1, 0, 0))), 1e-3f);
    // Station 0 ran in the Cupping phase and switched these colliders off; station 1 needs them on
    // again to lift the same cups.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Spot(i).gameObject().GetComponent<Collider>()->enabled()) << i;
}

// The point below the hand on the skin becomes a texture coordinate, which the heal camera turns
// into a place among the pain spots. For the hand at z 1.6, v = 1.6 / 3 = 0.533, which is
// camera-local y 2 * 0.533 - 1 = 0.067, the centre of Pain1.
TEST_F(StationFlowTest, PainHealFindsThePainSpotUnderTheHandThroughTheHealCamera) {
    struct Case {
        const char* where;
        Vec3 handLocal;
        int healed;  // -1: none
    };
    const Case cases[] = {{"over spot 1", {0, 1.5f, 1.6f}, 1},
                          {"over spot 0", {0.05f, 1.5f, 0.75f}, 0},
                          {"beside the skin", {1.5f, 1.5f, 1.6f}, -1},
                          {"more than 2 above the skin", {0, 3.2f, 1.6f}, -1},
                          {"over skin without a pain spot", {0.8f, 1.5f, 0.2f}, -1}};
    // An avatar standing still 20 units before the station never enters it, so no treatment runs
    // and the direct PainHeal calls are the only source of healing.
    Load({.playerZ = 0.0f, .playerVerSpeed = 0.0f});
    Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Hand().SetLocalPosition(c.handLocal);
        handler->PainHeal(0.25f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(Pain(i).healVal, i == c.healed ? 0.25f : 0.0f) << i;
            // Reset so that every case starts from zero and the exact 0.25 holds.
            Pain(i).healVal = 0.0f;
        }
    }
}

TEST_F(StationFlowTest, AnEntryHandsTheAvatarOverInTheSameFrame) {
    Load();
    Step();
    EXPECT_TRUE(Area(0).zoomStarted);
    EXPECT_FALSE(Area(0).zoomCompleted);
    EXPECT_TRUE(Active("StationCam"));
    EXPECT_FALSE(Active("RunCam"));
    EXPECT_TRUE(avatar->ironControlled);
    EXPECT_FALSE(avatar->gunCon->gameObject().activeSelf());
    EXPECT_GT(avatar->transform().position().z, 20.0f) << "already walking to the controller";
    // Seven frames are 0.233 s and eight are 0.267 s, so eight is the first count past a quarter
    // of a second.
    Step(8);
    EXPECT_EQ(avatar->transform().position(), handler->transform().position()) << "a quarter of a second";
}

TEST_F(StationFlowTest, TheExitAloneStartsNothingAndOnlyTheFirstColliderFoundCounts) {
    // z 26 is the centre of station 0's exit box, and with no speed the avatar stays in it without
    // having passed the entry.
    Load({.playerZ = 26.0f, .playerVerSpeed = 0.0f});
    Step(5);
    EXPECT_FALSE(Area(0).zoomStarted);
    EXPECT_FALSE(Area(0).zoomCompleted);
    EXPECT_FALSE(avatar->ironControlled);

    scene.Clear();
    Load({.playerZ = 20.0f, .playerVerSpeed = 0.0f, .decoy = true});
    Step(3);
    EXPECT_FALSE(Area(0).zoomStarted) << "the decoy joined the world first and hides the avatar";
    // The avatar has stood in the entry box all along; once the decoy is inactive, the next step
    // finds it.
    scene.Find("Decoy")->SetActive(false);
    Step();
    EXPECT_TRUE(Area(0).zoomStarted);
}

TEST_F(StationFlowTest, WithoutAnActiveFirstStationTheControllerIsNeverGivenOne) {
    struct Case {
        const char* name;
        station_test::LevelOptions options;
    };
    const Case cases[] = {{"no stations", {.areas = "[]"}}, {"first inactive", {.station0Active = false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.Clear();
        Load(c.options);
        Step();
        EXPECT_EQ(handler->transform().parent(), nullptr);
        EXPECT_EQ(handler->interPhase, InteractionPhase::Oil);
        // With no first station handed out, a request to advance must leave even the index at 0,
        // unlike running past the last station, where the index still moves.
        game::GameManager::instance->UpdateInteraction(1);
        EXPECT_EQ(handler->interPhase, InteractionPhase::Oil);
        EXPECT_EQ(game::GameManager::instance->curInterInd, 0);
    }
}

TEST_F(StationFlowTest, PastTheLastStationOnlyTheIndexMoves) {
    Load({.playerZ = 0.0f});
    Step();
    EXPECT_EQ(handler->transform().parent(), &Area(0).transform());
    EXPECT_EQ(handler->interPhase, InteractionPhase::Cupping);
    game::GameManager& gm = *game::GameManager::instance;
    gm.UpdateInteraction(1);
    EXPECT_EQ(handler->transform().parent(), &Area(1).transform());
    EXPECT_EQ(handler->interPhase, InteractionPhase::DeCupping);
    // Index 2 is one past the two stations, so the controller stays under station 1 with that
    // station's phase.
    gm.UpdateInteraction(1);
    EXPECT_EQ(gm.curInterInd, 2);
    EXPECT_EQ(handler->transform().parent(), &Area(1).transform());
    EXPECT_EQ(handler->interPhase, InteractionPhase::DeCupping);
}

TEST_F(StationFlowTest, CashPopupsStartAboveTheirPointDriftAlongZAtFullAlphaAndAreReused) {
    Load({.playerZ = 0.0f, .playerVerSpeed = 0.0f});
    Step();
    game::ParticleController& pool = *game::ParticleController::instance;
    Transform& folder = pool.transform();
    // A hand at (1, 2, 3) puts the popup's start at (1.4, 2.2, 3). It then drifts 2 / 30 = 0.067
    // units per frame along z.
    Hand().SetPosition({1, 2, 3});
    handler->RewardMoney();
    ASSERT_EQ(folder.childCount(), 1) << "the first popup is cloned";
    game::CashHandler& popup = *folder.GetChild(0).gameObject().GetComponent<game::CashHandler>();
    EXPECT_EQ(popup.cashTxt->text, "5");
    const Vec3 start(1.4f, 2.2f, 3.0f);
    EXPECT_NEAR(glm::length(popup.transform().position() - (start + Vec3(0, 0, 2.0f * dt))), 0.0f, 1e-5f)
        << "0.4 right of and 0.2 above the hand; the first step moves at once";
    EXPECT_FLOAT_EQ(popup.cashTxt->color.a, 0.3f) << "the template's alpha until the second step";

    Step();
    EXPECT_EQ(popup.cashTxt->color, Color(1, 0.8f, 0.2f, 1));
    EXPECT_EQ(popup.coinImg->color, Color(1));
    pool.SpawnPar({0, 0, 0}, "7");
    ASSERT_EQ(folder.childCount(), 2) << "the first is still showing: a second is cloned";

    float lastZ = popup.transform().position().z;
    while (popup.gameObject().activeSelf()) {
        Step();
        // The step may have just retired the popup, so its state is checked again before its
        // position is compared.
        if (!popup.gameObject().activeSelf()) break;
        const Vec3 p = popup.transform().position();
        EXPECT_FLOAT_EQ(p.x, start.x);
        EXPECT_FLOAT_EQ(p.y, start.y);
        EXPECT_NEAR(p.z - lastZ, 2.0f * dt, 1e-5f);
        lastZ = p.z;
        // Bounds the loop: a popup that never retires fails here instead of stepping forever.
        ASSERT_LT(Time::Elapsed(), 3.0f);
    }
    EXPECT_GT(lastZ - start.z, 0.9f) << "about one unit in a little over half a second";
    ASSERT_FALSE(pool.inactiveCash.empty());
    // The first popup started before the second and retires before it, so it stands at the front
    // of the idle list.
    EXPECT_EQ(pool.inactiveCash[0].Get(), &popup);
    Step(2);
    pool.SpawnPar({0, 0, 0}, "5");
    EXPECT_EQ(folder.childCount(), 2) << "an idle popup is reused";
    EXPECT_TRUE(popup.gameObject().activeSelf());
}

TEST_F(StationFlowTest, TheStationsTriggerBoxCoversTheEntryBoxInTheWorldWhateverItsScale) {
    struct Case {
        Vec3 scale;
        Vec3 worldSize;
    };
    const Vec3 chk(3, 2, 0.5f);
    // The box size is local, so it has to be divided by the absolute scale: 2 * chk is (6, 4, 1),
    // and scale (2, 0.5, 4) needs size (3, 8, 0.25). With a zero scale the product must be 0,
    // which also demands a finite size, as infinity times zero is not a number.
    const Case cases[] = {
        {{1, 1, 1}, 2.0f * chk}, {{2, 0.5f, 4}, 2.0f * chk}, {{-2, 1, 1}, 2.0f * chk}, {{0, 1, 1}, {0, 4, 1}}};
    for (const Case& c : cases) {
        SceneObject& o = Make("Station");
        o.transform().SetLocalScale(c.scale);
        auto& area = o.AddComponent<InteractionArea>();
        area.playerChkSize = chk;
        area.playerEntryPt = {0, 1, 0};
        // The entry fields are set after AddComponent, so the box is read only after a step has
        // had the chance to use them.
        Step();
        const auto* box = o.GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isTrigger);
        EXPECT_EQ(box->center, Vec3(0, 1, 0));
        const Vec3 size = box->size;
        EXPECT_EQ(size * glm::abs(c.scale), c.worldSize) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}
