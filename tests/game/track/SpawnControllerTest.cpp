/*
 * Exercises a spawner that streams items or obstacle sets along the track ahead of the avatar.
 * String builders write the spawner's JSON, the fixture loads it into a level, and the tests step
 * frames and read back the clones' positions, names and parents. Two cursors carry the stream's
 * state: nextPos is where the current placement goes, and lastPos is how far the stream has got,
 * from which the next one is measured. Objects return through AutoDestruct to the pool list that
 * SetPool hands out from. Several tests set the cursors or call the spawning methods directly
 * instead of running the avatar along the track.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "TrackLevel.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerMovement.h"
#include "game/track/AutoDestruct.h"
#include "game/track/SpawnController.h"
#include "support/GameFixture.h"

using namespace engine;
using game::AutoDestruct;
using game::GameManager;
using game::SpawnController;

namespace {

// The given fields are pasted in after a comma, so they must be at least one JSON member with no
// comma at the end. The order A, B, C matters: items cycle through it.
std::string ItemSpawner(const std::string& fields) {
    return R"(, { "name": "Items", "components": [{ "type": "SpawnController", "spawnItem": [
        { "ref": "template:A" }, { "ref": "template:B" }, { "ref": "template:C" }], )" +
           fields + "}] }";
}

// Three families, each cloning under its own folder so that a clone's parent names its family.
std::string ObstacleSpawner(const std::string& layout, const std::string& fields) {
    // Each child of the layout marks the place of one obstacle in a set. As in ItemSpawner, fields
    // must not be empty.
    return R"(, { "name": "Layout", "children": [)" + layout + R"(] },
      { "name": "F0" }, { "name": "F1" }, { "name": "F2" },
      { "name": "Obstacles", "components": [{ "type": "SpawnController", "isObstacle": true,
        "obsContainer": [{ "ref": "/Layout" }], "obsList": [
          { "obsList": [{ "ref": "template:A" }], "obsParents": { "ref": "/F0" } },
          { "obsList": [{ "ref": "template:B" }, { "ref": "template:C" }], "obsParents": { "ref": "/F1" } },
          { "obsList": [{ "ref": "template:C" }], "obsParents": { "ref": "/F2" } }], )" +
           fields + "}] }";
}

// The farthest child, at z 12, decides how far one set moves the cursor; the raised one shows that
// the layout's y counts too.
const char* kLayout = R"({ "name": "P0", "position": [-1, 0, 0] }, { "name": "P1", "position": [1, 0, 5] },
                         { "name": "P2", "position": [0, 2, 12] })";

class SpawnControllerTest : public testing_support::GameFixture {
protected:
    // The reference belongs to the loaded scene, so a test that clears the scene has to load again
    // and take a new one.
    SpawnController& Load(const std::string& spawner, const std::string& name) {
        LoadLevel(track_test::TrackLevel(spawner));
        SceneObject* o = scene.Find(name);
        EXPECT_NE(o, nullptr);
        return *o->GetComponent<SpawnController>();
    }
    // Destroyed objects can still be listed under their parent and are left out. Inactive ones are
    // those waiting in a pool; pass false to see them as well.
    static std::vector<SceneObject*> Children(const Transform& t, bool activeOnly = true) {
        std::vector<SceneObject*> out;
        for (int i = 0; i < t.childCount(); ++i) {
            SceneObject& o = t.GetChild(i).gameObject();
            if (!o.IsDestroyed() && (!activeOnly || o.activeSelf())) out.push_back(&o);
        }
        return out;
    }
    // Finding the template at position 0 is a prefix test. The name must also be longer, because a
    // clone carries a time after the template's name.
    static bool NamedAfter(const SceneObject& o, const std::string& tmpl) {
        return o.name().rfind(tmpl, 0) == 0 && o.name().size() > tmpl.size();
    }
};

}  // namespace

TEST_F(SpawnControllerTest, ItemModeCyclesTemplatesAcrossSetsAndStepsByDepthSpacingAndExtraGap) {
    SpawnController& s =
        Load(ItemSpawner(R"("initialCounts": 2, "maxCount": 2, "spacing": 1.5, "initialOffset": [0.5, 0.25, 10],
                           "randMax": [0, 0, 0.5])"),
             "Items");
    Step();
    const std::vector<SceneObject*> items = Children(scene.Find("Items")->transform());
    ASSERT_EQ(items.size(), 4u) << "two sets of two before the first frame";
    const char* names[] = {"A", "B", "C", "A"};
    // Depths of templates A, B, C and A again. An item is moved on by spacing, its own depth and
    // randMax.z, so the items stand at 10, then 10 + 1.5 + 2 + 0.5 = 14, then 19, then 22.
    const float depths[] = {1, 2, 3, 1};
    float z = 10.0f;
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        if (i > 0) z += 1.5f + depths[i] + 0.5f;
        EXPECT_TRUE(NamedAfter(*items[i], names[i])) << items[i]->name();
        const Vec3 p = items[i]->transform().position();
        EXPECT_EQ(p.x, 0.5f) << "no sideways offset with randMax.x 0, none from the template";
        EXPECT_EQ(p.y, 0.25f);
        EXPECT_NEAR(p.z, z, 1e-4f) << "the first item sits at initialOffset, depth plays no part";
    }
    EXPECT_NEAR(glm::dot(items[0]->transform().rotation(), FromEuler({0, 90, 0})), 1.0f, 1e-5f)
        << "items take their template's rotation";
    EXPECT_EQ(s.lastPos, s.nextPos);
    // Four items over three templates leave the index at 4 mod 3 = 1, so the next item would be a
    // B even though a new set begins.
    EXPECT_EQ(s.linearSpawnInd, 1);
}

TEST_F(SpawnControllerTest, ItemOffsetsStayWithinRandMax) {
    // Forty single-item sets give the random offsets many chances to leave their range. Heights
    // are centred on initialOffset.y, so they lie between 0.5 and 1.5.
    Load(ItemSpawner(R"("initialCounts": 40, "maxCount": 1, "initialOffset": [0, 1, 0], "randMax": [2, 0.5, 0])"),
         "Items");
    Step();
    for (SceneObject* o : Children(scene.Find("Items")->transform())) {
        const Vec3 p = o->transform().position();
        EXPECT_LE(std::abs(p.x), 2.0f);
        EXPECT_LE(std::abs(p.y - 1.0f), 0.5f);
    }
}

TEST_F(SpawnControllerTest, InitialCountsRoundUpAndSetUpAloneNeverPlacesMore) {
    struct Case {
        float initialCounts;
        size_t sets;
    };
    // Any fraction adds a whole set: 2.5 gives 3 and 0.2 gives 1. Zero and negative counts give
    // none.
    for (const Case c : {Case{1, 1}, Case{2.5f, 3}, Case{3, 3}, Case{0.2f, 1}, Case{0, 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.initialCounts);
        scene.Clear();
        // updateIntervalDis 0: the every-frame look-ahead never fires for a standing avatar.
        Load(ItemSpawner(R"("maxCount": 1, "maxSpawnDis": 1000, "initialCounts": )" + std::to_string(c.initialCounts)),
             "Items");
        // More than one frame, so that a set added by the per-frame update would show up in the
        // count.
        Step(3);
        EXPECT_EQ(Children(scene.Find("Items")->transform()).size(), c.sets);
    }
}

TEST_F(SpawnControllerTest, LooksAheadOneSetPerFrameUntilMaxSpawnDis) {
    SpawnController& s = Load(
        ItemSpawner(R"("initialCounts": 1, "maxCount": 1, "spacing": 4, "updateIntervalDis": 30, "maxSpawnDis": 60)"),
        "Items");
    Step();
    // The avatar stands: the cursor fills the look-ahead one set per frame and stops there.
    size_t last = Children(scene.Find("Items")->transform()).size();
    EXPECT_EQ(last, 2u) << "one before the first frame, one in it";
    for (int i = 0; i < 20; ++i) {
        Step();
        const size_t now = Children(scene.Find("Items")->transform()).size();
        // The counts are unsigned, so a drop would wrap to a huge value and fail here too.
        EXPECT_LE(now - last, 1u);
        last = now;
    }
    EXPECT_GE(s.lastPos.z, 30.0f);
    // The last set started before 30 and moved the cursor by at most spacing 4 plus the deepest
    // template, 3, so it ends below 37.
    EXPECT_LT(s.lastPos.z - 30.0f, 4.0f + 3.0f + 1e-4f);
    const float reached = s.lastPos.z;

    // Running on, the stream ends once the cursor + spacing reaches maxSpawnDis.
    game::PlayerMovement::instance->verSpeed = 30.0f;
    Step(120);
    EXPECT_GE(s.lastPos.z + s.spacing, 60.0f);
    // The last set started before 60 - 4 = 56 and adds at most 4 + 3, so the cursor ends below 63.
    EXPECT_LT(s.lastPos.z, 60.0f - 4.0f + 4.0f + 3.0f + 1e-4f) << "the last set started short of the limit";
    EXPECT_GT(s.lastPos.z, reached);
    const Vec3 end = s.lastPos;
    Step(30);
    EXPECT_EQ(s.lastPos, end) << "nothing more, however close the avatar comes";
}

TEST_F(SpawnControllerTest, NoSetStartsWithinOneSpacingOfMaxSpawnDis) {
    struct Case {
        float cursor;
        bool places;
    };
    // maxSpawnDis 60, spacing 4: the last set may start before 56, none from there on.
    for (const Case c : {Case{55.5f, true}, Case{56.0f, false}, Case{58.0f, false}, Case{59.9f, false}}) {
        SCOPED_TRACE(c.cursor);
        scene.Clear();
        SpawnController& s =
            Load(ItemSpawner(
                     R"("initialCounts": 1, "maxCount": 1, "spacing": 4, "updateIntervalDis": 30, "maxSpawnDis": 60)"),
                 "Items");
        Step();
        // The avatar stands just behind the cursor, well inside the look-ahead.
        game::PlayerMovement& avatar = *game::PlayerMovement::instance;
        // With no speed the avatar stays where the next lines put it while the frame runs.
        avatar.verSpeed = 0.0f;
        // The avatar keeps a position of its own beside its transform, so both are set to agree.
        avatar.pos = Vec3(0.0f, 0.0f, c.cursor - 1.0f);
        avatar.transform().SetPosition(avatar.pos);
        // Moves the cursor by hand to the edge under test: 55.5 + 4 = 59.5 is short of 60 and
        // places a set, while 56 + 4 = 60 does not.
        s.lastPos = Vec3(0.0f, 0.0f, c.cursor);
        Step();
        // A set placed moves the cursor on past it.
        EXPECT_EQ(s.lastPos.z > c.cursor, c.places) << "cursor now at " << s.lastPos.z;
    }
}

TEST_F(SpawnControllerTest, ObstacleSetsFollowTheLayoutAndNeverRepeatAFamily) {
    SpawnController& s =
        Load(ObstacleSpawner(kLayout, R"("initialCounts": 1, "spacing": 3, "initialOffset": [0, 0, 20])"), "Obstacles");
    Step();
    ASSERT_EQ(Children(scene.Find("F0")->transform()).size(), 3u) << "the first set uses family 0";
    const std::vector<SceneObject*> first = Children(scene.Find("F0")->transform());
    // The template's own y (0.5 for A) lifts every position.
    EXPECT_EQ(first[0]->transform().position(), Vec3(-1, 0.5f, 20));
    // Base 20 plus the child's z 5 gives 25. The base stays the same for the whole set, so
    // children are not chained to one another.
    EXPECT_EQ(first[1]->transform().position(), Vec3(1, 0.5f, 25));
    EXPECT_EQ(first[2]->transform().position(), Vec3(0, 2.5f, 32));
    // The cursor takes the farthest obstacle, 20 + 12, not the base.
    EXPECT_EQ(s.lastPos.z, 32.0f);

    // Starts at 0 because the set placed during loading used family 0.
    int previous = 0;
    for (int set = 1; set < 40; ++set) {
        // The family is chosen ahead of its set, so it has to be read before SpawnObstacle picks
        // the following one.
        const int family = s.obsType;
        const float base = s.lastPos.z + 3.0f;
        s.SpawnObstacle();
        EXPECT_EQ(s.nextPos.z, base) << "12 + spacing beyond the last base";
        EXPECT_EQ(s.lastObsType, family);
        EXPECT_NE(family, previous) << "set " << set;
        previous = family;
    }
    std::set<int> seen;
    // Drawing an index places nothing, so lastObsType stays the same and the same family is
    // excluded from all 300 draws. That many make it practically certain that both others turn up.
    for (int i = 0; i < 300; ++i) seen.insert(s.GetObsInd());
    EXPECT_EQ(seen.size(), 2u) << "every family but the last one used";
    EXPECT_EQ(seen.count(s.lastObsType), 0u);
}

TEST_F(SpawnControllerTest, ALayoutBehindItsBaseStartsTheNextSetSpacingBeyondIt) {
    SpawnController& s = Load(ObstacleSpawner(R"({ "name": "P0", "position": [0, 0, -4] })",
                                              R"("initialCounts": 2, "spacing": 6, "initialOffset": [0, 0, 10])"),
                              "Obstacles");
    Step();
    // The first set has base 10 and its obstacle at 6. The cursor does not follow it back: the
    // next base is 10 + 6 = 16, not 6 + 6 = 12.
    EXPECT_EQ(s.nextPos.z, 16.0f);
    EXPECT_EQ(s.lastPos.z, 16.0f);
}

TEST_F(SpawnControllerTest, SkipZonesDropItemSlotsAndWholeObstacleSets) {
    struct Case {
        const char* what;
        bool skipZ, isObstacle, dontSkipZ;
        float z;
        bool dropped;
    };
    // One zone [100, 150]; obstacle mode widens it by 10 on both sides.
    const Case cases[] = {
        {"item at the zone's start", true, false, false, 100, false},
        {"item inside", true, false, false, 120, true},
        {"item at the zone's end", true, false, false, 150, false},
        {"obstacle base 5 before", true, true, false, 95, true},
        {"obstacle base 11 before", true, true, false, 89, false},
        {"obstacle base 9 after", true, true, false, 159, true},
        {"obstacle base 10 after", true, true, false, 160, false},
        {"stream that ignores zones", true, true, true, 120, false},
        {"zones switched off", false, false, false, 120, false},
    };
    // No initial sets, so only the probes below are involved. One component serves all the cases,
    // as its mode is just a pair of flags changed between them.
    SpawnController& s = Load(ItemSpawner(R"("maxCount": 1, "initialCounts": 0)"), "Items");
    Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameManager::instance->skipZ = c.skipZ;
        s.isObstacle = c.isObstacle;
        s.dontSkipZ = c.dontSkipZ;
        // The decision rests on the cursor; the probe itself is never moved to c.z. Both ends of a
        // zone are outside it, so an obstacle base at 160, the widened end, is kept while 159 is
        // dropped.
        s.nextPos = Vec3(0, 0, c.z);
        SceneObject& o = Make("Probe");
        // A true result means the object has already been destroyed, so a caller must not go on to
        // use it.
        EXPECT_EQ(s.CheckSkippable(o), c.dropped);
        EXPECT_EQ(o.IsDestroyed(), c.dropped);
    }
}

TEST_F(SpawnControllerTest, ASkippedItemSlotStaysEmptyButTheCursorMovesOn) {
    // Eleven gaps of at least 8 take the cursor from 90 to 178 or more, so the twelve slots are
    // sure to run through the zone from 100 to 150 and out beyond it.
    LoadLevel(track_test::TrackLevel(ItemSpawner(R"("maxCount": 1, "initialCounts": 12, "spacing": 8,
                                                    "initialOffset": [0, 0, 90])"),
                                     R"(, "skipZ": true)"));
    const SpawnController& s = *scene.Find("Items")->GetComponent<SpawnController>();
    Step();
    std::vector<float> placed;
    for (SceneObject* o : Children(scene.Find("Items")->transform())) placed.push_back(o->transform().position().z);
    for (float z : placed) EXPECT_FALSE(z > 100 && z < 150) << z;
    EXPECT_LT(placed.size(), 12u);
    EXPECT_GT(s.lastPos.z, 150.0f) << "the dropped slots were used";
}

TEST_F(SpawnControllerTest, PoolsHandOutTheirFrontElseCloneNamedAfterTemplateAndTime) {
    SpawnController& s = Load(ItemSpawner(R"("maxCount": 1, "initialCounts": 0)"), "Items");
    // Lets some time pass, so that the seconds in a clone's name differ from zero.
    Step(12);
    const SceneObject& a = *scene.FindTemplate("A");
    // The pool is still empty, so this has to clone. The clone comes back inactive, leaving
    // activation to the caller.
    SceneObject& clone = s.SetPool(a, &s.transform(), s.pooledList, false);
    EXPECT_FALSE(clone.activeSelf());
    ASSERT_EQ(clone.name().substr(0, 1), "A");
    EXPECT_NEAR(std::stof(clone.name().substr(1)), Time::Elapsed(), 1e-5f) << "template + seconds since start";
    EXPECT_GT(Time::Elapsed(), 0.3f);
    EXPECT_EQ(&clone.transform().parent()->gameObject(), scene.Find("Items"));
    AutoDestruct* release = clone.GetComponent<AutoDestruct>();
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(release->poolList, s.pooledList) << "the clone returns to the pool it was made for";

    SceneObject& other = s.SetPool(a, &s.transform(), s.pooledList, false);
    // Pushed before clone, which makes it the front of the list and so the next object handed out.
    s.pooledList->push_back(&other.transform());
    s.pooledList->push_back(&clone.transform());
    EXPECT_EQ(&s.SetPool(*scene.FindTemplate("C"), &s.transform(), s.pooledList, false), &other)
        << "the front, whatever template was asked for";
    // Both were cloned in the same frame, so they share one time and one name: names do not
    // identify a clone.
    EXPECT_EQ(other.name(), clone.name()) << "a reused object keeps its name";
    EXPECT_EQ(s.pooledList->size(), 1u);
    SceneObject& forced = s.SetPool(a, &s.transform(), s.pooledList, true);
    EXPECT_NE(&forced, &clone) << "skipPool clones even when the pool holds objects";
    EXPECT_EQ(s.pooledList->size(), 1u);

    // Without a parent the clone stays at the root of the scene.
    SceneObject& orphan = s.SetPool(a, nullptr, nullptr, false);
    AutoDestruct* own = orphan.GetComponent<AutoDestruct>();
    ASSERT_NE(own->poolList, nullptr) << "a missing pool acts as a new list of its own";
    EXPECT_NE(own->poolList, s.pooledList);
    EXPECT_EQ(orphan.transform().parent(), nullptr);
}

TEST_F(SpawnControllerTest, SteadyPlayReusesPooledObjectsAndClonesNothing) {
    // Items and obstacles stream side by side, so the object count below covers both kinds of
    // pool. The very large maxSpawnDis keeps either stream from ending during the run.
    SpawnController& s = Load(
        ItemSpawner(R"("maxCount": 2, "initialCounts": 3, "spacing": 2, "updateIntervalDis": 40,
                           "maxSpawnDis": 100000)") +
            R"(, { "name": "F0" }, { "name": "F1" }, { "name": "Layout", "children": [{ "name": "P", "position": [0, 0, 4] }] },
                    { "name": "Obstacles", "components": [{ "type": "SpawnController", "isObstacle": true,
                      "spacing": 10, "updateIntervalDis": 40, "maxSpawnDis": 100000,
                      "obsContainer": [{ "ref": "/Layout" }], "obsList": [
                        { "obsList": [{ "ref": "template:A" }], "obsParents": { "ref": "/F0" } },
                        { "obsList": [{ "ref": "template:B" }], "obsParents": { "ref": "/F1" } }] }] })",
        "Items");
    game::PlayerMovement::instance->verSpeed = 20.0f;
    // A warm-up: early on, nothing has fallen far enough behind to be released, so clones are
    // still needed. The count is taken only once the pools supply enough.
    Step(150);
    const size_t objects = scene.ObjectCount();
    const float cursor = s.lastPos.z;
    Step(300);
    EXPECT_GT(s.lastPos.z, cursor + 150.0f);
    EXPECT_EQ(scene.ObjectCount(), objects) << "released objects are placed again, nothing is cloned";
    // Includes inactive children, since released objects stay under their parent while they wait.
    for (SceneObject* o : Children(scene.Find("Items")->transform(), false)) {
        const AutoDestruct* release = o->GetComponent<AutoDestruct>();
        EXPECT_EQ(release->poolList, s.pooledList);
        // An inactive object missing from the pool could never be placed again, and the stream
        // would have to clone a replacement.
        if (!o->activeSelf()) {
            const Transform* t = &o->transform();
            EXPECT_TRUE(std::any_of(s.pooledList->begin(), s.pooledList->end(),
                                    [t](const Ref<Transform>& p) { return p.Get() == t; }));
        }
    }
}
