/*
 * Checks which physics layers meet, first set by direct calls and then by a level's
 * "layerCollisions" setting. The first test places overlapping colliders, steps frames and
 * compares the trigger reports, the number of pairs tested and a query. The other two load level
 * texts, then either ask Physics::LayersMeet or catch the LevelError. Which layers meet is state
 * held by Physics and not by a collider, so what one load sets stays in force until the next load
 * replaces it.
 */
#include <gtest/gtest.h>

#include <string>

#include "PhysicsFixture.h"
#include "engine/level/Level.h"

using namespace engine;
using namespace physics_test;

namespace {

class LayerMatrixTest : public PhysicsFixture {};

TEST_F(LayerMatrixTest, LayersThatDoNotMeetReportNoTriggersButStillAnswerQueries) {
    constexpr int kGate = 1, kBullet = 2;
    // Layers meet unless told otherwise, so only the two exceptions are set; the gate's layer
    // keeps meeting both others.
    Physics::SetLayersMeet(kBullet, kBullet, false);
    Physics::SetLayersMeet(kBullet, 0, false);
    // Two bullets inside each other and a solid wall on Default, all inside one gate: the bullets
    // meet only the gate, which still meets the wall. The second frame moves only the bullets,
    // so the sweep has just their pairs with the gate left to test.
    BoxCollider& gate = Box("gate", {0, 1, 0}, {3, 2, 1}, kGate, true);
    SphereCollider& a = Sphere("a", {0, 1, 0}, 0.3f, kBullet, true);
    SphereCollider& b = Sphere("b", {0.1f, 1, 0}, 0.3f, kBullet, true);
    Box("wall", {0, 1, 0}, {0.5f, 0.5f, 0.5f}, 0, false);
    // The casts give the list one element type. The wall gets no log, which is why the reports
    // below hold "gate enter wall" but no line from the wall's side.
    for (Collider* c : {static_cast<Collider*>(&gate), static_cast<Collider*>(&a), static_cast<Collider*>(&b)})
        c->gameObject().AddComponent<TriggerLog>();
    Step();
    EXPECT_EQ(TakeReports(),
              (Lines{"gate enter a", "a enter gate", "gate enter b", "b enter gate", "gate enter wall"}));
    // A shift of 0.05 keeps both bullets well inside the gate, so the same pairs must come back as
    // stays.
    a.transform().SetLocalPosition({0, 1, 0.05f});
    b.transform().SetLocalPosition({0.1f, 1, 0.05f});
    Step();
    EXPECT_EQ(TakeReports(), (Lines{"gate stay a", "a stay gate", "gate stay b", "b stay gate", "gate stay wall"}));
    // The pairs are gate with a and gate with b. Gate and wall did not move, so their stay is
    // reported without a new test.
    EXPECT_EQ(Physics::GetStats().candidatePairs, 2u);

    std::vector<Collider*> found;
    // The mask alone picks what a query finds: both bullets count, though their layer does not
    // meet itself.
    EXPECT_EQ(Physics::OverlapBox({0, 1, 0}, {0.2f, 0.2f, 0.2f}, LayerMask::Of(kBullet), found), 2u);
}

TEST_F(LayerMatrixTest, TheLevelSettingNamesWhatEachLayerMeets) {
    const std::string layers = R"("layers": ["Default", "Bullet", "Target", "Track"])";
    LoadLevel(R"({"format": "runner-level/1", )" + layers +
              R"(, "settings": {"layerCollisions": {"Bullet": ["Target"], "Track": ["Track", "Default"]}}})");
    struct Meet {
        int a, b;
        bool meet;
    };
    // Layers are numbered by their place in the list: 0 Default, 1 Bullet, 2 Target, 3 Track. A
    // layer with an entry meets just those it names, and this holds from both sides: Bullet names
    // only Target, so {1, 0} is false although Default has no entry. Two layers without entries
    // meet, as {0, 2} does, and so do the unnamed 5 and 9.
    const Meet meets[] = {
        {1, 2, true},  {2, 1, true}, {1, 1, false}, {1, 0, false}, {1, 3, false}, {3, 3, true},  {3, 0, true},
        {3, 2, false}, {0, 2, true}, {0, 0, true},  {2, 2, true},  {5, 9, true},  {1, 9, false},
    };
    for (const Meet& m : meets) EXPECT_EQ(Physics::LayersMeet(m.a, m.b), m.meet) << m.a << " meets " << m.b;

    // Only checking another level leaves the running one's matrix alone.
    Level::Check(LevelSource::Embedded("other.json", R"({"format": "runner-level/1", )" + layers +
                                                         R"(, "settings": {"layerCollisions": {"Bullet": []}}})"));
    // The checked text has Bullet meet nothing, so this would be false had the check touched the
    // running matrix.
    EXPECT_TRUE(Physics::LayersMeet(1, 2));

    // A level that says nothing meets every pair again, whatever the one before it said.
    scene.Clear();
    LoadLevel(R"({"format": "runner-level/1", )" + layers + "}");
    for (const Meet& m : meets) EXPECT_TRUE(Physics::LayersMeet(m.a, m.b)) << m.a << " meets " << m.b;
}

TEST_F(LayerMatrixTest, BadLayerCollisionsAreALevelErrorAtTheirPointer) {
    struct Case {
        const char* setting;
        const char* message;
    };
    // Each pointer goes as deep as the mistake: the whole setting, one key, or a position in its
    // list, counted from 0, so "Gate" in second place is at /1.
    const Case cases[] = {
        {R"([["Bullet", "Target"]])", "test.json: /settings/layerCollisions: expected an object of layers"},
        {R"({"Bulet": ["Target"]})", "test.json: /settings/layerCollisions/Bulet: no layer \"Bulet\""},
        {R"({"Bullet": "Target"})", "test.json: /settings/layerCollisions/Bullet: expected a list of the layers"},
        {R"({"Bullet": ["Target", "Gate"]})",
         "test.json: /settings/layerCollisions/Bullet/1: expected one of the level's layers, got \"Gate\""},
        {R"({"Bullet": [2]})", "test.json: /settings/layerCollisions/Bullet/0: expected a layer name, got 2"},
    };
    for (const Case& c : cases) {
        try {
            LoadLevel(std::string(R"({"format": "runner-level/1", "layers": ["Default", "Bullet", "Target"],
                                      "settings": {"layerCollisions": )") +
                      c.setting + "}}");
            // Reached only when the load did not throw; it records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "loaded: " << c.setting;
        } catch (const LevelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
