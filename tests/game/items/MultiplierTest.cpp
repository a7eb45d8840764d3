/*
 * Checks the upgrade gates in small levels built from JSON text. Gate() writes one gate, Load()
 * splices it into the avatar's level, and the tests then set gate fields directly, step frames and
 * read back values, labels, colours and positions. Bullet hits are delivered by calling
 * OnTriggerEnter, while passes come from the avatar running into the gate's trigger. A gate marked
 * twinned keeps the set-up it was given, which makes exact values testable. Unmarked gates choose
 * at random between sliding and standing beside a mirrored twin, so those tests use several gates
 * or repeated activations and check either outcome.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextLabel.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/items/Multiplier.h"
#include "game/player/Bullet.h"
#include "game/player/PlayerLevel.h"
#include "game/player/PlayerMovement.h"
#include "support/EventRecorder.h"
#include "support/GameFixture.h"

using namespace engine;
using game::Multiplier;
using game::PlayerMovement;
using MulType = game::Multiplier::MulType;

namespace {

// A gate as the level builds one: body on the root, header panel and two labels as children.
std::string Gate(const std::string& name, Vec3 at, const std::string& fields) {
    char position[96];
    std::snprintf(position, sizeof position, "[%g, %g, %g]", at.x, at.y, at.z);
    // mulMesh lists the header first and the root body second. With an unrotated gate or a label
    // at scale 1, the checks on the twin's rotation and on the label's pop could pass without the
    // gate's own values being used.
    return R"({ "name": ")" + name + R"(", "position": )" + position + R"(, "rotation": [0, 10, 0],
      "components": [
        { "type": "MeshRenderer", "mesh": "box", "materials": ["m"] },
        { "type": "BoxCollider", "size": [2, 2, 1], "isTrigger": true },
        { "type": "Multiplier", "mulCols": [[1, 0, 0, 1], [0, 1, 1, 1]], "headerTxt": { "ref": "Header/Word" },
          "mulTxt": { "ref": "Value" }, "mulMesh": [{ "ref": "Header" }, { "ref": "." }],
          "minRate": 0.5, "maxRate": 2, "boundaryX": 3, "moveSpeed": 6, "maxZMove": 4, "moveSpeedZ": 3)" +
           (fields.empty() ? "" : ", " + fields) + R"( }],
      "children": [
        { "name": "Header", "position": [0, 1.2, 0],
          "components": [{ "type": "MeshRenderer", "mesh": "box", "materials": ["m"] }],
          "children": [{ "name": "Word", "components": [{ "type": "TextLabel" }] }] },
        { "name": "Value", "scale": [2, 2, 2], "components": [{ "type": "TextLabel" }] }
      ] })";
}

class MultiplierTest : public testing_support::GameFixture {
protected:
    // PlayerLevel has no assets section, yet Gate refers to mesh box and material m, so one is
    // inserted just before the templates key. extraScene must begin with a comma because it
    // follows the last scene entry. player is fetched anew because the old pointer belongs to the
    // previous level.
    void Load(const std::string& extraScene) {
        std::string level = player_test::PlayerLevel(R"([{"type": "GunController"}])", extraScene);
        level.replace(level.find(R"("templates")"), 0,
                      R"("assets": { "meshes": { "box": { "primitive": "box" } }, "materials": { "m": {} } }, )");
        LoadLevel(level);
        player = PlayerMovement::instance.Get();
    }
    // Both lookups are dereferenced unchecked, so the path must name an existing object that
    // carries a Multiplier.
    Multiplier& GateAt(const std::string& path) { return *scene.Find(path)->GetComponent<Multiplier>(); }
    // Looks at direct children only. A twin is placed under its original's parent, so it appears
    // in this list too.
    std::vector<Multiplier*> Gates(const std::string& parent) {
        std::vector<Multiplier*> out;
        const Transform& t = scene.Find(parent)->transform();
        for (int i = 0; i < t.childCount(); ++i)
            if (auto* m = t.GetChild(i).gameObject().GetComponent<Multiplier>()) out.push_back(m);
        return out;
    }
    PlayerMovement* player = nullptr;
};

// Designer-made gates that skip the random set-up.
const char* kFixed = R"("twinned": true, "mulType": "Rate", "curRate": 0.5)";

}  // namespace

// Values are stored in tenths, with ties going to the even one: 1.25 is 12.5 tenths and becomes
// 12, while 0.55 is 5.5 and becomes 6.
TEST_F(MultiplierTest, ValuesRoundToTenthsHalvesToEvenAndShowTenTimesWithSign) {
    Load(", " + Gate("G", {0, 0, 30}, kFixed));
    Step();
    Multiplier& g = GateAt("G");
    struct Case {
        float value;
        MulType type;
        float stored;
        const char* text;
        const char* header;
    };
    const Case cases[] = {
        {1.25f, MulType::Rate, 1.2f, "+12", "Rate"},  {0.45f, MulType::Range, 0.4f, "+4", "Range"},
        {0.55f, MulType::Grow, 0.6f, "+6", "Grow"},   {-0.4f, MulType::Rate, -0.4f, "-4", "Rate"},
        {0.0f, MulType::Rate, 0.0f, "+0", "Rate"},    {-0.05f, MulType::Rate, 0.0f, "+0", "Rate"},
        {-0.15f, MulType::Rate, -0.2f, "-2", "Rate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        g.curRate = c.value;
        g.mulType = c.type;
        g.SetMulData();
        EXPECT_EQ(g.curRate, c.stored);
        EXPECT_EQ(g.mulTxt->text, c.text);
        EXPECT_EQ(g.headerTxt->text, c.header);
        // Only a value still negative after rounding takes the first colour. -0.05 is -0.5 tenths,
        // which rounds to zero and gets the second colour and a plus sign.
        const Color expected = c.stored < 0 ? Color(1, 0, 0, 1) : Color(0, 1, 1, 1);
        EXPECT_EQ(g.mulMesh[0]->GetColor("_Color"), expected);
        EXPECT_EQ(g.mulMesh[1]->GetColor("_Color"), expected);
    }
}

// The gate stands 30 units off and the trigger calls are made by hand, so the test controls when a
// hit happens. A counted hit adds 0.2, and counting the same bullet twice would give 0.9.
TEST_F(MultiplierTest, ABulletHitRaisesTheValueAndPopsTheLabel) {
    Load(
        ", " + Gate("G", {0, 0, 30}, kFixed) +
        R"(, { "name": "Shot", "tag": "Bullet", "components": [{ "type": "Bullet" }, { "type": "SphereCollider", "isTrigger": true }] })");
    Step();
    Multiplier& g = GateAt("G");
    EXPECT_EQ(g.mulTxt->text, "+5");
    SceneObject& shot = *scene.Find("Shot");
    g.OnTriggerEnter(*shot.GetComponent<Collider>());
    EXPECT_FLOAT_EQ(g.curRate, 0.7f);
    EXPECT_EQ(g.mulTxt->text, "+7");
    EXPECT_FALSE(shot.activeSelf()) << "the bullet stops in the gate";
    EXPECT_EQ(player->inactiveBullets.size(), 1u);
    g.OnTriggerEnter(*shot.GetComponent<Collider>());
    EXPECT_FLOAT_EQ(g.curRate, 0.7f) << "a bullet already stopped this frame hits nothing more";

    const Vec3 rest = g.orgMulScale;
    float peak = 0.0f;
    // At 30 frames a second the quarter-second pop lasts 7.5 frames, so ten steps see it through.
    // Its middle falls between two frames, hence the 3% tolerance around 2 * 1.3 = 2.6.
    for (int i = 0; i < 10; ++i) {
        Step();
        peak = std::max(peak, g.mulTxt->transform().localScale().x);
    }
    EXPECT_NEAR(peak, rest.x * 1.3f, rest.x * 0.03f) << "inc 0.3 at mid-time";
    EXPECT_EQ(g.mulTxt->transform().localScale(), rest) << "back at rest after 1 / 4 s";
}

// A rate gain is half the gate's value after the cap, a range gain four times it: 3 is cut to 2
// and adds 1, 1.5 of range adds 6, and -0.4 of rate takes off 0.2. The results stay inside the
// avatar's own bounds (3 against 4, 16 against 20), so its clamping cannot disguise a wrong gain.
TEST_F(MultiplierTest, PassingUpgradesByTheCappedValueOnceAndSwitchesTheGun) {
    struct Case {
        const char* what;
        MulType type;
        float value;
        float rateGain, rangeGain;
        int gun;
    };
    // From rate 2 (bounds 1..4) and range 10 (bounds 6..20) with gun 0 of 3.
    const Case cases[] = {
        {"rate capped at maxRate 2", MulType::Rate, 3.0f, 1.0f, 0.0f, 1},
        {"range below the cap", MulType::Range, 1.5f, 0.0f, 6.0f, 1},
        {"grow gives nothing", MulType::Grow, 1.0f, 0.0f, 0.0f, 0},
        {"a negative rate lowers it", MulType::Rate, -0.4f, -0.2f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene.Clear();
        Load(", " + Gate("G", {0.5f, 0, 4}, kFixed));
        // The level gives the avatar no collider, and without one it would run through the gate
        // unnoticed.
        player->gameObject().AddComponent<CapsuleCollider>().height = 1.8f;
        Multiplier& g = GateAt("G");
        g.mulType = c.type;
        g.curRate = c.value;
        // The avatar's rate and range rise by 1 at the start of the run (1 to 2 and 9 to 10), so
        // the baseline is read after a frame.
        Step();
        const float rate = player->bulletData.curSpeed, range = player->bulletData.range;
        Step(20);  // 9 units/s: through the gate at z 4
        EXPECT_FLOAT_EQ(player->bulletData.curSpeed, rate + c.rateGain);
        EXPECT_FLOAT_EQ(player->bulletData.range, range + c.rangeGain);
        EXPECT_EQ(player->curGunInd, c.gun);
        EXPECT_FALSE(g.gameObject().GetComponent<BoxCollider>()->enabled()) << "collider off after the pass";

        // Running through it again does nothing.
        player->pos.z = 0.0f;
        // Twenty frames cover 6 units, so the avatar crosses z 4 again. A live collider would
        // apply the gain a second time.
        Step(20);
        EXPECT_FLOAT_EQ(player->bulletData.curSpeed, rate + c.rateGain);
        EXPECT_FLOAT_EQ(player->bulletData.range, range + c.rangeGain);
    }
}

TEST_F(MultiplierTest, RandomGatesSlideFromAFifthOfTheirXOrStandPairedWithATwin) {
    std::string gates = R"(, { "name": "Row", "children": [)";
    for (int i = 0; i < 24; ++i) gates += (i ? ", " : "") + Gate("G" + std::to_string(i), {1.0f, 0.5f, 10.0f + i}, "");
    Load(gates + "] }");
    Step();
    int paired = 0, sliding = 0;
    for (Multiplier* g : Gates("Row")) {
        if (g->isTwin) continue;
        const Vec3 p = g->transform().position();
        EXPECT_TRUE(g->mulType == MulType::Rate || g->mulType == MulType::Range);
        // Rounding to tenths can move a drawn value by up to 0.05 past minRate or maxRate.
        EXPECT_GE(g->curRate, 0.5f - 0.05f);
        EXPECT_LE(g->curRate, 2.0f + 0.05f);
        if (g->isMoveable) {
            ++sliding;
            EXPECT_FALSE(g->twin);
            // One frame at speed 6 covers 0.2, so x is now 0.4 or 0 depending on dir.
            EXPECT_NEAR(g->pos.x, 0.2f + 6.0f * float(g->dir) * dt, 1e-5f) << "from 0.2 after one frame's slide";
            continue;
        }
        ++paired;
        ASSERT_TRUE(g->twin);
        const Multiplier& t = *g->twin;
        EXPECT_EQ(p, Vec3(3, 0.5f, g->pos.z));
        EXPECT_EQ(t.transform().position(), Vec3(-3, 0.5f, p.z));
        // A quaternion and its negative describe the same rotation, so the absolute dot product is
        // compared with 1.
        EXPECT_NEAR(std::abs(glm::dot(t.transform().rotation(), g->transform().rotation())), 1.0f, 1e-6f);
        EXPECT_EQ(t.transform().parent(), g->transform().parent()) << "under the same parent";
        EXPECT_TRUE(t.twinned);
        EXPECT_FALSE(t.isMoveable);
        EXPECT_NE(t.mulTxt.Get(), g->mulTxt.Get()) << "its own labels";
        EXPECT_FALSE(t.twin) << "a twin clones nothing";
    }
    // Both outcomes must turn up several times, or one branch of the loop could pass without
    // having run. The child count then shows one clone for each paired gate and none for a sliding
    // one.
    EXPECT_GT(paired, 3);
    EXPECT_GT(sliding, 3);
    EXPECT_EQ(int(Gates("Row").size()), 24 + paired);
}

TEST_F(MultiplierTest, ASlidingGateReversesPastItsBoundaryAndDriftsForwardOnceShot) {
    Load(
        ", " + Gate("G", {2, 0, 30}, R"("twinned": true, "isMoveable": true, "isMoveZ": true, "curRate": 1)") +
        R"(, { "name": "Shot", "tag": "Bullet", "components": [{ "type": "Bullet" }, { "type": "SphereCollider", "isTrigger": true }] })");
    Multiplier& g = GateAt("G");
    // At the level's speed of 6, twenty steps would cover only 4 units. At 30 the gate may go 0.4,
    // 1.4, 2.4, 3.4, turn, and reach -3.6 seven frames later, so both ends are met.
    g.moveSpeed = 30.0f;  // a unit per frame
    Step();
    EXPECT_NEAR(g.pos.x, 0.4f + float(g.dir), 1e-5f) << "starts at a fifth of its x";
    int reversals = 0;
    for (int i = 0; i < 20; ++i) {
        const int before = g.dir;
        const float x = g.pos.x;
        Step();
        if (g.dir != before) {
            ++reversals;
            EXPECT_GT(std::abs(g.pos.x), 3.0f) << "only once past the boundary";
            EXPECT_LE(std::abs(x), 3.0f);
        }
        EXPECT_EQ(g.transform().position().x, g.pos.x);
    }
    EXPECT_GE(reversals, 2);
    EXPECT_EQ(g.transform().position().z, 30.0f) << "no drift before the first hit";

    g.OnTriggerEnter(*scene.Find("Shot")->GetComponent<Collider>());
    // Drifting 4 units at 3 a second takes 40 frames, so 60 leave time to show that it stops.
    // Movement comes in steps of 0.1, so the gate may end up to one step past 34.
    Step(60);
    EXPECT_GE(g.transform().position().z, 34.0f);
    EXPECT_LT(g.transform().position().z, 34.0f + 3.0f * dt + 1e-4f) << "stops once maxZMove ahead";
}

TEST_F(MultiplierTest, ADesignerTwinnedGateKeepsEverythingAndClonesNothing) {
    Load(R"(, { "name": "Row", "children": [)" +
         Gate("G", {1, 0, 30}, R"("twinned": true, "mulType": "Range", "curRate": 1.25)") + "] }");
    // Several frames, because the display refreshes on each: 1.25 must settle at 1.2 and stay
    // there. x must stay 1 instead of becoming 0.2 or 3.
    Step(3);
    ASSERT_EQ(Gates("Row").size(), 1u);
    Multiplier& g = *Gates("Row")[0];
    EXPECT_EQ(g.transform().position(), Vec3(1, 0, 30));
    EXPECT_EQ(g.mulType, MulType::Range);
    EXPECT_EQ(g.curRate, 1.2f);
    EXPECT_EQ(g.mulTxt->text, "+12");
    EXPECT_EQ(g.lastRate, 1.25f) << "kept from set-up, so the display refreshes every frame";
}

TEST_F(MultiplierTest, AGateBackFromAPoolIsArmedAgainAndReusesItsTwin) {
    std::string gates = R"(, { "name": "Row", "children": [)";
    for (int i = 0; i < 8; ++i) gates += (i ? ", " : "") + Gate("G" + std::to_string(i), {0, 0, 40.0f + 5 * i}, "");
    Load(gates + "] }");
    player->gameObject().AddComponent<CapsuleCollider>();
    Step();
    Multiplier* pairedGate = nullptr;
    // A twin has no twin of its own, so this finds an original, the last paired one in the row.
    for (Multiplier* g : Gates("Row"))
        if (g->twin) pairedGate = g;
    ASSERT_NE(pairedGate, nullptr);
    Multiplier& g = *pairedGate;
    SceneObject& twin = g.twin->gameObject();
    g.gameObject().GetComponent<BoxCollider>()->SetEnabled(false);  // as after a pass
    g.twin->gameObject().GetComponent<BoxCollider>()->SetEnabled(false);
    g.shooted = true;

    g.gameObject().SetActive(false);
    EXPECT_FALSE(twin.activeSelf()) << "the twin leaves with its original";
    const size_t objects = scene.ObjectCount();
    // Activation chooses between sliding and paired afresh, so the gate may change kind from round
    // to round, and its twin must follow by hiding or reappearing.
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        // Moved while inactive, because activation reads the position at once, before any frame: x
        // 1 becomes 0.2 for a sliding gate or 3 for a paired one.
        g.transform().SetPosition(Vec3(1, 0, 100.0f + 10 * round));
        g.gameObject().SetActive(true);
        EXPECT_TRUE(g.gameObject().GetComponent<BoxCollider>()->enabled());
        EXPECT_FALSE(g.shooted);
        if (g.isMoveable) {
            EXPECT_NEAR(g.pos.x, 0.2f, 1e-5f);
            EXPECT_FALSE(twin.activeSelf());
        } else {
            EXPECT_EQ(g.transform().position().x, 3.0f);
            EXPECT_TRUE(twin.activeSelf());
            EXPECT_EQ(twin.transform().position(), Vec3(-3, 0, 100.0f + 10 * round));
            EXPECT_TRUE(g.twin->gameObject().GetComponent<BoxCollider>()->enabled());
        }
        Step();
        g.gameObject().SetActive(false);
    }
    EXPECT_EQ(scene.ObjectCount(), objects) << "the twin is reused, never cloned again";

    // A gate dropped for good (a skip zone destroys it) takes its twin along.
    const Ref<SceneObject> twinRef = &twin;
    // The gate is already inactive here, and its twin must go all the same. The Ref reads as null
    // once its object is gone, whereas the plain reference must not be used after this.
    Scene::Destroy(g.gameObject());
    Step();
    EXPECT_FALSE(twinRef);
}

TEST_F(MultiplierTest, AHitAndAPassRaiseTheirEventsWithTheGatesValue) {
    using testing_support::EventRecorder;
    struct Case {
        float value;
        bool up;
    };
    for (const Case& c : {Case{0.5f, true}, Case{1.2f, true}, Case{-0.4f, false}}) {
        SCOPED_TRACE(c.value);
        scene.Clear();
        Load(
            ", " + Gate("G", {0.5f, 0, 4}, kFixed) +
            R"(, { "name": "Shot", "tag": "Bullet", "components": [{ "type": "Bullet" }, { "type": "SphereCollider", "isTrigger": true }] })");
        player->gameObject().AddComponent<CapsuleCollider>().height = 1.8f;
        Multiplier& g = GateAt("G");
        EventRecorder& hits = EventRecorder::BindTo(g.onHit, Make("Hits"));
        EventRecorder& ups = EventRecorder::BindTo(g.onPassUp, Make("Ups"));
        EventRecorder& downs = EventRecorder::BindTo(g.onPassDown, Make("Downs"));
        // The hit adds 0.2, so starting that much lower brings the gate to the case's value, for
        // instance from 0.3 to 0.5. The hit event must carry the raised value.
        g.curRate = c.value - 0.2f;
        g.OnTriggerEnter(*scene.Find("Shot")->GetComponent<Collider>());
        ASSERT_EQ(hits.values.size(), 1u);
        EXPECT_NEAR(hits.values[0], c.value, 1e-5f);
        Step(20);
        // The sign picks which pass event is raised. It carries the gate's own value, not the
        // avatar's gain, which for a rate of 0.5 would be 0.25.
        const std::vector<float>& passed = c.up ? ups.values : downs.values;
        ASSERT_EQ(passed.size(), 1u);
        EXPECT_NEAR(passed[0], c.value, 1e-5f);
        EXPECT_TRUE((c.up ? downs.values : ups.values).empty());
    }
}
