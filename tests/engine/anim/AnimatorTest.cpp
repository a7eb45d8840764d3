/*
 * Drives the Animator's states, triggers, events and tracks by stepping a cloned gun through
 * frames of 1/30 s. The fixture loads kGun and clones its template under the player; the tests
 * then set triggers, step, and read back the state, the barrel's pose and the calls that the
 * graph's events made on the Recorder. The frame that enters a state leaves its clock at zero, so
 * the first Step(n) after a trigger plays n - 1 frames of Shoot. The last test loads faulty graphs
 * of its own and compares the error texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/reflect/Description.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

// Records when its operations are called, as a gun or a hand would be called back.
class Recorder : public Component {
public:
    std::vector<float> hits;
    std::vector<std::string> notes;
    // Set by a test: the next OnUpdate fires the trigger, as the game's components do.
    const char* fireInUpdate = nullptr;
    float firedAt = -1.0f;
    // Setting the trigger from inside an update puts it in the middle of a frame, and the animator
    // is expected to take it in that same frame. The request is cleared afterwards, so it fires
    // once.
    void OnUpdate() override {
        if (!fireInUpdate) return;
        gameObject().GetComponent<Animator>()->SetTrigger(fireInUpdate);
        firedAt = Time::SinceLevelLoad();
        fireInUpdate = nullptr;
    }
    void Hit() { hits.push_back(Time::SinceLevelLoad()); }
    void Note(const std::string& n) { notes.push_back(n); }
    // The graph's events look these names up in "operation". Note takes a string, which is why an
    // event that names it needs an "argument".
    static void Describe(Description<Recorder>& d) {
        d.Operation("Hit", &Recorder::Hit);
        d.Operation("Note", &Recorder::Note);
    }
};

// A gun: idles in a loop, "Shoot" plays a 0.2 s recoil of its barrel with the release at half.
const char* kGun = R"({
  "format": "runner-level/1",
  "templates": [
    { "name": "Gun",
      "components": [
        { "type": "Recorder" },
        { "type": "Animator", "graph": {
            "triggers": ["Shoot", "Other"],
            "states": [
              { "name": "Idle", "length": 1, "loop": true },
              { "name": "Shoot", "length": 0.2,
                "events": [{ "time": 0.5, "operation": "Hit" }],
                "tracks": [{ "path": "Barrel", "property": "position",
                             "keys": [[0, [0, 0, 1]], [0.5, [0, 0, 0.6]], [1, [0, 0, 1]]] },
                           { "path": "Barrel", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 0, 360]]] }] },
              { "name": "Spin", "length": 0.1, "loop": true,
                "events": [{ "time": 0.25, "operation": "Note", "argument": "quarter" },
                           { "time": 0.75, "operation": "Note", "argument": "three quarters" }] }
            ],
            "transitions": [
              { "trigger": "Shoot", "to": "Shoot" },
              { "from": "Shoot", "atEnd": true, "to": "Idle" },
              { "from": "Idle", "trigger": "Other", "to": "Spin" }
            ] } }
      ],
      "children": [{ "name": "Barrel", "position": [0, 0, 1] }] }
  ],
  "scene": [ { "name": "Player" } ]
})";

class AnimatorTest : public testing_support::SceneFixture {
protected:
    AnimatorTest() {
        // Recorder has to be registered before the level loads, because the level names it as a
        // component type.
        RegisterComponent<Recorder>("Recorder");
        LoadLevel(kGun);
        gun = &Scene::Clone(*scene.FindTemplate("Gun"), &scene.Find("Player")->transform());
        anim = gun->GetComponent<Animator>();
        rec = gun->GetComponent<Recorder>();
    }
    std::string State() { return std::string(anim->GetCurrentStateInfo(0).name); }
    float Normalized() { return anim->GetCurrentStateInfo(0).normalizedTime; }

    // These point into the scene, so a test that clears it must not use them afterwards.
    SceneObject* gun = nullptr;
    Animator* anim = nullptr;
    Recorder* rec = nullptr;
};

TEST_F(AnimatorTest, EventAtHalfOfAShortStateFiresOnceATenthOfASecondAfterTheTrigger) {
    Step(5);
    rec->fireInUpdate = "Shoot";
    Step();
    EXPECT_EQ(State(), "Shoot") << "entered in the frame of the trigger";
    EXPECT_FALSE(anim->IsTriggerSet("Shoot")) << "the transition took it";
    // Two frames make 0.067 s, short of the event at 0.5 * 0.2 = 0.1 s; the third reaches it.
    Step(2);
    EXPECT_TRUE(rec->hits.empty());
    Step();
    ASSERT_EQ(rec->hits.size(), 1u);
    EXPECT_NEAR(rec->hits[0] - rec->firedAt, 0.1f, 1e-4f);
    Step(30);
    EXPECT_EQ(rec->hits.size(), 1u) << "not again until the next trigger";
    EXPECT_EQ(State(), "Idle");

    rec->fireInUpdate = "Shoot";
    Step(4);
    EXPECT_EQ(rec->hits.size(), 2u);
}

TEST_F(AnimatorTest, StateNameAndNormalizedTimeFollowTheClockAcrossEndsAndLoops) {
    Step();
    EXPECT_TRUE(anim->GetCurrentStateInfo().IsName("Idle"));
    EXPECT_FLOAT_EQ(Normalized(), 0.0f) << "the first state's clock starts the frame after it is entered";
    anim->SetTrigger("Shoot");
    Step();
    EXPECT_EQ(State(), "Shoot");
    EXPECT_FLOAT_EQ(Normalized(), 0.0f);
    Step(3);
    EXPECT_NEAR(Normalized(), 0.5f, 1e-4f);
    // Seven frames since the entry: six use up Shoot's 0.2 s and the seventh leaves 1/30 s for
    // Idle, whose length of 1 s makes that its normalized time too.
    Step(4);
    EXPECT_EQ(State(), "Idle") << "the end transition carries the rest of the step over";
    EXPECT_NEAR(Normalized(), dt, 1e-4f);
    // With the frame carried over, 45 frames in Idle are 1.5 s; the value is not wrapped to 0.5 at
    // the loop.
    Step(44);
    EXPECT_NEAR(Normalized(), 1.5f, 1e-3f) << "a looping state counts its passes";
}

TEST_F(AnimatorTest, EachEventFiresOncePerPassEvenWhenOneFrameJumpsOverSeveral) {
    Step();
    anim->SetTrigger("Other");
    Step();
    ASSERT_EQ(State(), "Spin");
    struct Case {
        float dt;
        size_t notes;
    };
    // Spin is 0.1 s long with events at 0.025 s and 0.075 s of each pass.
    const Case cases[] = {{0.02f, 0}, {0.01f, 1}, {0.05f, 1}, {0.2f, 4}, {0.0f, 0}, {0.345f, 7}};
    // The steps add up on one clock: 0.02, 0.03, 0.08, 0.28, 0.28 and 0.625 s. The step of 0.2 s
    // passes the events at 0.125, 0.175, 0.225 and 0.275 s; the last step takes the seven from
    // 0.325 to 0.625 s, the seventh lying right on its end.
    size_t total = 0;
    for (const Case& c : cases) {
        anim->Advance(c.dt);
        total += c.notes;
        EXPECT_EQ(rec->notes.size(), total) << "after a step of " << c.dt;
    }
    ASSERT_GE(rec->notes.size(), 2u);
    EXPECT_EQ(rec->notes[0], "quarter");
    EXPECT_EQ(rec->notes[1], "three quarters");
}

TEST_F(AnimatorTest, TriggerStaysSetUntilATransitionTakesIt) {
    Step();
    anim->SetTrigger("Shoot");
    Step();
    anim->SetTrigger("Other");  // only Idle leads on by "Other"; Shoot ends into Idle after 0.2 s
    Step(3);
    EXPECT_EQ(State(), "Shoot");
    EXPECT_TRUE(anim->IsTriggerSet("Other"));
    // Eight frames in all, where Shoot needs six, which leaves two for the way through Idle into
    // Spin.
    Step(5);
    EXPECT_EQ(State(), "Spin") << "taken on the first frame in Idle";
    EXPECT_FALSE(anim->IsTriggerSet("Other"));

    anim->SetTrigger("Other");
    anim->ResetTrigger("Other");
    EXPECT_FALSE(anim->IsTriggerSet("Other"));
    // The graph declares only Shoot and Other; an unknown trigger is reported in the log and does
    // not throw.
    anim->SetTrigger("Reload");
    ASSERT_FALSE(Log::Lines().empty());
    EXPECT_NE(Log::Lines().back().text.find("no trigger \"Reload\""), std::string::npos);
}

TEST_F(AnimatorTest, TracksMoveTheClonesOwnChildAndEnablingStartsOver) {
    Transform& barrel = *gun->transform().Find("Barrel");
    Transform& templateBarrel = *scene.FindTemplate("Gun")->transform().Find("Barrel");
    Step();
    anim->SetTrigger("Shoot");
    Step(2);  // entered, then 1/30 s in: a sixth of the way
    EXPECT_NEAR(barrel.localPosition().z, 1.0f - 0.4f / 3.0f, 1e-4f);
    EXPECT_NEAR(barrel.localEulerAngles().z, 360.0f / 6.0f, 1e-2f);
    // Four frames in, 0.133 s of 0.2 s is two thirds of the state, a third of the way from the key
    // at 0.5 to the one at 1.
    Step(3);
    EXPECT_NEAR(barrel.localPosition().z, 0.6f + 0.4f / 3.0f, 1e-4f) << "past the key at half, on the way back";
    EXPECT_EQ(templateBarrel.localPosition().z, 1.0f) << "the template's child is not the clone's";
    // Nine frames take the gun past Shoot into Idle, which has no tracks: nothing there would
    // bring the barrel home if leaving skipped the final pose.
    Step(5);
    EXPECT_NEAR(barrel.localPosition().z, 1.0f, 1e-5f) << "the last pose is written on leaving";

    anim->SetTrigger("Shoot");
    Step(2);
    gun->SetActive(false);
    // Set while the gun is inactive, so enabling has to drop this trigger as well as the
    // half-played Shoot. No step follows: the reset must be complete when SetActive returns.
    anim->SetTrigger("Shoot");
    gun->SetActive(true);
    EXPECT_EQ(State(), "Idle") << "enabling starts over in the first state";
    EXPECT_FALSE(anim->IsTriggerSet("Shoot")) << "with no trigger left over from before";
}

TEST_F(AnimatorTest, ClonesShareOneGraphAndEachMovesOnlyItsOwnChild) {
    // A clone of the clone: its tracks must follow the copy of the copy's child.
    SceneObject& second = Scene::Clone(*gun, &scene.Find("Player")->transform());
    Animator* other = second.GetComponent<Animator>();
    EXPECT_EQ(&*other->graph, &*anim->graph) << "one graph for all clones";
    EXPECT_EQ(&*anim->graph, &*scene.FindTemplate("Gun")->GetComponent<Animator>()->graph);
    Step();
    other->SetTrigger("Shoot");
    Step(2);
    EXPECT_NEAR(second.transform().Find("Barrel")->localPosition().z, 1.0f - 0.4f / 3.0f, 1e-4f);
    // Exact equality holds because the first clone stays in Idle, where no track writes to its
    // barrel.
    EXPECT_EQ(gun->transform().Find("Barrel")->localPosition().z, 1.0f) << "the first clone's barrel stays";
    EXPECT_EQ(State(), "Idle");
}

TEST_F(AnimatorTest, BrokenGraphsNameTheirPointerAndWhatWasExpected) {
    struct Case {
        const char* graph;
        const char* message;
    };
    // Each text need only occur somewhere in the error. The object around the graph has a Recorder
    // but no children, so "Hit" resolves where another field is at fault, while the path "Muzzle"
    // cannot.
    const Case cases[] = {
        {R"({"states": []})", "/graph/states: expected a list of at least one state"},
        {R"({"states": [{"name": "A", "length": 0}]})",
         "/graph/states/0/length: expected a length in seconds of at least 0.001"},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "/graph/states/1: duplicate state \"A\""},
        {R"({"states": [{"name": "A"}], "transitions": [{"trigger": "Go", "to": "A"}]})",
         "/graph/transitions/0/trigger: expected a trigger from the graph's triggers (none declared)"},
        {R"({"states": [{"name": "A"}], "transitions": [{"atEnd": true, "to": "B"}]})",
         "/graph/transitions/0/to: expected the name of a state (A)"},
        {R"({"states": [{"name": "A"}], "transitions": [{"atEnd": true, "to": "A"}]})",
         "/graph/transitions/0/atEnd: an end transition needs the \"from\" state"},
        {R"({"states": [{"name": "A", "events": [{"time": 1.5, "operation": "Hit"}]}]})",
         "/graph/states/0/events/0/time: expected a normalised time from 0 to 1"},
        {R"({"states": [{"name": "A", "events": [{"time": 0.5, "operation": "Fire"}]}]})",
         "/graph/states/0/events/0/operation: reference \".\": expected a component with the operation \"Fire\""},
        {R"({"states": [{"name": "A", "events": [{"time": 0.5, "call": "Hit"}]}]})",
         "/graph/states/0/events/0/call: an event names its operation with \"operation\", not \"call\""},
        {R"({"states": [{"name": "A", "events": [{"time": 0.5, "operation": "Note"}]}]})",
         "expected an \"argument\" for the operation \"Note\", which takes one"},
        {R"({"states": [{"name": "A", "tracks": [{"path": "Muzzle", "property": "position", "keys": [[0, [0, 0, 0]]]}]}]})",
         "/graph/states/0/tracks/0/path: unresolved reference \"Muzzle\""},
        {R"({"states": [{"name": "A", "tracks": [{"property": "colour", "keys": [[0, [0, 0, 0]]]}]}]})",
         "/graph/states/0/tracks/0/property: expected one of \"position\", \"rotation\", \"scale\""},
        {R"({"states": [{"name": "A", "tracks": [{"property": "scale", "keys": [[0.5, [1, 1, 1]], [0.2, [2, 2, 2]]]}]}]})",
         "/graph/states/0/tracks/0/keys/1/0: expected a time at or after the previous key's"},
    };
    for (const Case& c : cases) {
        // Takes away the fixture's gun and anything the previous case left, so gun, anim and rec
        // are unusable from here on.
        scene.Clear();
        try {
            LoadLevel(std::string(R"({"format": "runner-level/1", "scene": [{"name": "Gun", "components": [
                {"type": "Recorder"}, {"type": "Animator", "graph": )") +
                      c.graph + "}]}]}");
            ADD_FAILURE() << "loaded: " << c.graph;
        } catch (const LevelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
