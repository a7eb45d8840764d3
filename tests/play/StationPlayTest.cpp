// The default level's two treatment stations played through with steering keyed to each
// station's hand-over, so the test holds however the track before a station changes: the hand
// is steered over each cup spot in turn, the first station cups all six, the second lifts them
// and rubs their pain spots away, and the run still ends at the end wall.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneObject.h"
#include "game/effects/ParticleController.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerMovement.h"
#include "game/stations/CupPoints.h"
#include "game/stations/InteractionArea.h"
#include "game/stations/InteractionHandler.h"
#include "game/stations/PainController.h"
#include "support/GameFixture.h"

namespace embedded {
extern const std::string_view defaultLevel;
}

namespace {
using namespace engine;
using game::GameManager;
using game::GameState;

class StationPlayTest : public testing_support::GameFixture {
protected:
    StationPlayTest() {
        Random::Seed(7);
        LoadLevel(std::string(embedded::defaultLevel), "default level");
    }

    /// The key that brings the hand over the spot it meets next, let go early enough that the
    /// axis's fall-off lands it there; no key once every spot is behind it.
    Key SteerToNextSpot() {
        game::InteractionHandler& h = handler();
        const float look = h.pos.z + 0.1f;
        const game::CupPoints* next = nullptr;
        for (const Ref<game::CupPoints>& spot : h.cuppings) {
            // The rubbing after a lift lands under the hand for almost half a second: the narrow
            // pain of a middle spot needs the hand to stay a while, a side one's reaches the
            // middle line, so the hand sets off early for the next spot.
            const Vec3 p = spot->transform().localPosition();
            const float leaveAt = p.x == 0.0f ? p.z + 0.15f : p.z - 0.1f;
            if (leaveAt > look && (!next || p.z < next->transform().localPosition().z)) next = spot.Get();
        }
        if (!next) return Key::Count;
        const float axis = Input::GetAxis("Horizontal");
        const float drift = h.horSpeed * axis * std::abs(axis) / (2.0f * Input::Settings().fall);
        // A spot off the middle line is taken with the hand at that edge of its band, the
        // farthest it gets from the middle spots' pain.
        const float spotX = next->transform().localPosition().x;
        const float targetX = spotX == 0.0f ? 0.0f : std::copysign(h.boundaryX, spotX);
        const float error = targetX - (h.pos.x + drift);
        if (std::abs(error) < 0.04f) return Key::Count;
        return error > 0.0f ? Key::Right : Key::Left;
    }
    void Hold(Key key) {
        Input::SetKeyState(Key::Left, key == Key::Left);
        Input::SetKeyState(Key::Right, key == Key::Right);
    }
    int Count(bool (*test)(game::CupPoints&)) {
        int n = 0;
        for (const Ref<game::CupPoints>& spot : handler().cuppings) n += test(*spot) ? 1 : 0;
        return n;
    }
    game::InteractionHandler& handler() { return *GameManager::instance->interactionHan; }
};
}  // namespace

TEST_F(StationPlayTest, TheHandCupsAtTheFirstStationLiftsAtTheSecondAndTheRunStillEnds) {
    GameManager& gm = *GameManager::instance;
    ASSERT_EQ(gm.interactionAreas.size(), 2u);
    ASSERT_EQ(handler().cuppings.size(), 6u);
    EXPECT_EQ(handler().interPhase, game::InteractionPhase::Oil) << "raised to Cupping before the first frame";

    int handedOverAt = -1;
    int stationsEntered = 0;
    int cuppedAfterFirst = -1;
    bool wasStarted = false;
    bool wasEntered = false;
    for (int frame = 0; frame < 120 * 30 && gm.gameState == GameState::Playing; ++frame) {
        const int current = std::min(gm.curInterInd, 1);
        const bool entered = gm.interactionAreas[size_t(current)]->zoomStarted;
        if (entered && !wasEntered) {
            ++stationsEntered;
            Hold(Key::Left);
        }
        wasEntered = entered;
        if (handler().massageStarted && !wasStarted) handedOverAt = frame;
        wasStarted = handler().massageStarted;
        if (handedOverAt >= 0) {
            Hold(SteerToNextSpot());
            if (float(frame - handedOverAt) * dt > 3.5f) handedOverAt = -1;
        }
        Step();
        if (gm.curInterInd == 1 && cuppedAfterFirst < 0)
            cuppedAfterFirst = Count([](game::CupPoints& s) { return s.meshRen->enabled(); });
    }
    EXPECT_EQ(gm.gameState, GameState::Completed) << "the run reached the end wall";
    EXPECT_EQ(stationsEntered, 2);
    EXPECT_EQ(gm.curInterInd, 2);
    EXPECT_EQ(cuppedAfterFirst, 6) << "a cup on every spot after the first station";

    game::InteractionHandler& h = handler();
    EXPECT_EQ(h.transform().parent(), &gm.interactionAreas[1]->transform()) << "stays at the last station";
    EXPECT_EQ(h.interPhase, game::InteractionPhase::DeCupping);
    EXPECT_EQ(h.removalCount, 6);
    EXPECT_EQ(Count([](game::CupPoints& s) { return s.meshRen->enabled(); }), 0) << "every cup lifted";
    EXPECT_EQ(Count([](game::CupPoints& s) { return s.lr->enabled(); }), 0) << "rings stay hidden once cupped";
    EXPECT_EQ(Count([](game::CupPoints& s) { return s.painCon->GetHealPercent() == 1.0f; }), 6)
        << "the hand's rubbing healed every pain spot";

    const game::PlayerMovement& avatar = *game::PlayerMovement::instance;
    EXPECT_FALSE(avatar.ironControlled);
    EXPECT_EQ(avatar.pos.y, 0.0f) << "released at its run height";
    EXPECT_FALSE(gm.interactionCam->activeSelf());
    const game::ParticleController& popups = *game::ParticleController::instance;
    EXPECT_GE(popups.transform().childCount(), 1);
    EXPECT_LE(popups.transform().childCount(), 3) << "cash popups are pooled, not cloned per cup";
    EXPECT_EQ(int(popups.inactiveCash.size()), popups.transform().childCount());
}

TEST_F(StationPlayTest, AHandLeftAloneCupsTheSpotsOnTheMiddleLineAndLiftsThemAgain) {
    GameManager& gm = *GameManager::instance;
    int cuppedAfterFirst = -1;
    std::vector<float> cuppedX;
    for (int frame = 0; frame < 120 * 30 && gm.gameState == GameState::Playing; ++frame) {
        Step();
        if (gm.curInterInd == 1 && cuppedAfterFirst < 0) {
            cuppedAfterFirst = Count([](game::CupPoints& s) { return s.meshRen->enabled(); });
            for (const Ref<game::CupPoints>& spot : handler().cuppings)
                if (spot->meshRen->enabled()) cuppedX.push_back(spot->transform().localPosition().x);
        }
    }
    EXPECT_EQ(gm.gameState, GameState::Completed) << "the run reached the end wall";
    EXPECT_EQ(cuppedAfterFirst, 2) << "the two spots on the middle line, and only those";
    for (float x : cuppedX) EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(handler().removalCount, 2);
    EXPECT_EQ(Count([](game::CupPoints& s) { return s.meshRen->enabled(); }), 0) << "both cups lifted";
    EXPECT_EQ(Count([](game::CupPoints& s) { return s.painCon->GetHealPercent() == 1.0f; }), 2)
        << "the pain spots under the lifted cups are healed";
}
