/*
 * Takes levels from JSON text to live objects and back: a level is read, its references are
 * resolved, and the scene is then inspected directly or through the state dump. Broken documents
 * are compared by their message, which gives the file, the JSON pointer and what was expected.
 * Runner has fields of several kinds and counts its OnCreate calls, which tells fresh, cloned and
 * inactive objects apart. Component types must be registered before a level names them, and a load
 * asked of LevelManager takes effect when the frame ends, so those tests call Step after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/level/StateDump.h"
#include "engine/reflect/Description.h"
#include "engine/reflect/JsonText.h"
#include "engine/reflect/Record.h"
#include "support/SceneFixture.h"
#include "support/TempPath.h"

using namespace engine;

namespace {
enum class Mode { Walk, Run };
}
// Stands outside the unnamed namespace because a specialization must be declared in a namespace
// that encloses the template. The order of the names has to follow the enumerators.
template <>
struct engine::EnumNames<Mode> {
    static constexpr std::array<std::string_view, 2> names{"Walk", "Run"};
};

namespace {
class Runner : public Component {
public:
    float verSpeed = 1.0f;
    Mode mode = Mode::Walk;
    Ref<SceneObject> target;
    Ref<Transform> barrel;
    LayerMask mask;
    Curve curve;
    std::vector<float> stops;
    int lives = 3;
    // Counts the OnCreate calls of this instance: 0 means the object has not been activated yet,
    // and 2 would mean that a hook ran twice.
    int created = 0;
    void OnCreate() override { ++created; }
    static void Describe(Description<Runner>& d) {
        d.Field("verSpeed", &Runner::verSpeed);
        d.Field("mode", &Runner::mode);
        d.Field("target", &Runner::target);
        d.Field("barrel", &Runner::barrel);
        d.Field("mask", &Runner::mask);
        d.Field("curve", &Runner::curve);
        d.Field("stops", &Runner::stops);
        d.Field("lives", &Runner::lives);
        // State appears in the dump but is refused in a level file; the tests below check both.
        d.State("created", &Runner::created);
    }
};

/// Only to be referred to as a component.
class Marker : public Component {};

class LevelTest : public testing_support::SceneFixture {
protected:
    // The loader finds component types by these registered names, so this has to come before the
    // first load.
    LevelTest() {
        RegisterComponent<Runner>("Runner");
        RegisterComponent<Marker>("Marker");
    }
    // Loads the text and returns the error message, or "(loaded)" when there was none, so a table
    // can list a level that must load next to the broken ones. After a success the objects stay in
    // the scene, and the caller has to clear them before the next call.
    std::string Error(const std::string& text, const std::string& name = "levels/x.json") {
        try {
            LoadLevel(text, name);
        } catch (const LevelError& e) {
            EXPECT_EQ(scene.ObjectCount(), 0u) << "a failed load leaves nothing behind";
            return e.what();
        }
        return "(loaded)";
    }
};

// Covers the ways to name an object: "Tip" and "Guns/Gun0" are looked up below the object that
// holds the component, "/Player/Guns" from the scene root, and "template:Bullet" among the
// templates. Layer numbers follow the list, so Player is 1 and Target 2. The order of the objects
// matters too, as later tests index the dump by it.
const char* kGood = R"({
  // comments are allowed
  "format": "runner-level/1",
  "layers": ["Default", "Player", "Target"],
  "assets": { "curves": { "pop": [[0, 0, 0, 0], [1, 1, 0, 0]] } },
  "templates": [
    { "name": "Bullet", "tag": "Bullet", "components": [{ "type": "Runner", "target": {"ref": "Tip"} }],
      "children": [{ "name": "Tip", "position": [0, 0, 0.5] }] }
  ],
  "scene": [
    { "name": "Player", "tag": "Player", "layer": "Player", "position": [1, 0, 2],
      "components": [{ "type": "Runner", "verSpeed": 8, "mode": "Run", "mask": ["Target"],
                       "curve": "pop", "stops": [1, 2.5],
                       "target": {"ref": "template:Bullet"}, "barrel": {"ref": "Guns/Gun0"} }],
      "children": [{ "name": "Guns", "children": [{ "name": "Gun0" }, { "name": "Gun1", "active": false }] }] },
    { "name": "Camera", "components": [{ "type": "Runner", "target": {"ref": "/Player/Guns"} }] },
    { "name": "Sleeper", "active": false, "components": [{ "type": "Runner" }] }
  ]
})";
}  // namespace

TEST_F(LevelTest, LoadsObjectsFieldsReferencesAndTemplates) {
    LoadLevel(kGood);
    SceneObject* player = scene.Find("Player");
    ASSERT_NE(player, nullptr);
    const Runner* r = player->GetComponent<Runner>();
    // The lines below read through this pointer, so a missing component has to end the test here.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->verSpeed, 8.0f);
    EXPECT_EQ(r->mode, Mode::Run);
    // The mask names only Target, layer 2. The object's own layer, Player, must not slip into it.
    EXPECT_TRUE(r->mask.Contains(2));
    EXPECT_FALSE(r->mask.Contains(1));
    // "pop" is the name of a curve in the assets; its last key is (1, 1), so the value at 1 shows
    // that the named curve was taken.
    EXPECT_NEAR(r->curve.Evaluate(1.0f), 1.0f, 1e-6f);
    EXPECT_EQ(r->stops, (std::vector<float>{1.0f, 2.5f}));
    EXPECT_EQ(r->barrel.Get(), &scene.Find("Player/Guns/Gun0")->transform());
    EXPECT_EQ(r->created, 1);
    ASSERT_TRUE(r->target);
    // The reference leads to the template itself, not to a copy placed in the scene.
    EXPECT_TRUE(r->target->IsTemplate());
    EXPECT_EQ(player->layer(), 1);
    EXPECT_EQ(scene.Find("Camera")->GetComponent<Runner>()->target.Get(), scene.Find("Player/Guns"));
    // Inactive objects wait for their first activation before OnCreate.
    EXPECT_EQ(scene.Find("Sleeper")->GetComponent<Runner>()->created, 0);

    // A clone of the template points at its own child, not the template's.
    SceneObject& bullet = Scene::Clone(*r->target);
    // Child 0 of the clone is its own copy of "Tip". A reference copied as it stands would still
    // lead to the template's child.
    EXPECT_EQ(bullet.GetComponent<Runner>()->target.Get(), &bullet.transform().GetChild(0).gameObject());
    // The clone is active in the scene, so its hook has run once.
    EXPECT_EQ(bullet.GetComponent<Runner>()->created, 1);
}

TEST_F(LevelTest, BrokenFilesReportFilePointerAndExpectation) {
    // The label also picks out the one row that is not tried as a parsed document below.
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    // Wraps a scene array into a whole level with the layers Default and Target. The extra text
    // goes between two members, so it has to end with a comma. The parameter hides the fixture's
    // scene inside the lambda.
    auto level = [](const std::string& scene, const std::string& extra = "") {
        return R"({"format": "runner-level/1", "layers": ["Default", "Target"],)" + extra + R"( "scene": )" + scene +
               "}";
    };
    const Case cases[] = {
        {"bad JSON", "{\"format\": \"runner-level/1\",\n \"scene\": [}",
         "levels/x.json: /: invalid JSON at line 2, column 12: syntax error while parsing value - unexpected '}'; "
         "expected '[', '{', or a literal"},
        {"wrong format", R"({"format": "other/2"})",
         R"(levels/x.json: /format: expected "runner-level/1", got "other/2")"},
        {"unknown component", level(R"([{"name": "A", "components": [{"type": "Rocket"}]}])"),
         R"(levels/x.json: /scene/0/components/0/type: unknown component type "Rocket")"},
        {"unknown field", level(R"([{"name": "A", "components": [{"type": "Runner", "speed": 3}]}])"),
         R"(levels/x.json: /scene/0/components/0/speed: unknown field "speed" of Runner)"},
        {"working field", level(R"([{"name": "A", "components": [{"type": "Runner", "created": 3}]}])"),
         R"(levels/x.json: /scene/0/components/0/created: "created" of Runner is a working field and cannot be set)"},
        {"wrong type", level(R"([{"name": "A", "components": [{"type": "Runner", "verSpeed": "fast"}]}])"),
         R"(levels/x.json: /scene/0/components/0/verSpeed: expected a number, got "fast")"},
        {"bad enum", level(R"([{"name": "A", "components": [{"type": "Runner", "mode": "Fly"}]}])"),
         R"(levels/x.json: /scene/0/components/0/mode: expected one of "Walk", "Run", got "Fly")"},
        {"bad layer in mask",
         level(R"([{"name": "A", "components": [{"type": "Runner", "mask": ["Target", "Sky"]}]}])"),
         R"(levels/x.json: /scene/0/components/0/mask/1: expected a layer name from /layers, got "Sky")"},
        {"bad vector", level(R"([{"name": "A", "position": [1, 2]}])"),
         R"(levels/x.json: /scene/0/position: expected [x, y, z], got [1,2])"},
        {"unknown object key", level(R"([{"name": "A", "colour": 1}])"),
         R"(levels/x.json: /scene/0/colour: unknown key "colour" of an object (expected name, tag, layer, active, position, rotation, scale, components, children))"},
        {"unresolved reference",
         level(R"([{"name": "A", "components": [{"type": "Runner", "target": {"ref": "Gun/Barrel"}}]}])"),
         R"(levels/x.json: /scene/0/components/0/target: unresolved reference "Gun/Barrel": no object "Gun" under "A")"},
        {"reference to a missing component",
         level(R"([{"name": "A", "components": [{"type": "Runner", "barrel": {"ref": "/B"}}]}, {"name": "B"}])"),
         "(loaded)"},
        {"duplicate path",
         level(
             R"([{"name": "A", "components": [{"type": "Runner", "target": {"ref": "/B"}}]}, {"name": "B"}, {"name": "B"}])"),
         R"(levels/x.json: /scene/0/components/0/target: unresolved reference "/B": the path is not unique: 2 objects are named "B" at the scene root)"},
        {"unknown template",
         level(R"([{"name": "A", "components": [{"type": "Runner", "target": {"ref": "template:Nope"}}]}])"),
         R"(levels/x.json: /scene/0/components/0/target: unresolved reference "template:Nope": no template named "Nope")"},
        {"unknown curve", level(R"([{"name": "A", "components": [{"type": "Runner", "curve": "wobble"}]}])"),
         R"(levels/x.json: /scene/0/components/0/curve: expected the name of a curve in /assets/curves, got "wobble")"},
        {"path leaving the level folder",
         level("[]", R"( "assets": {"textures": {"t": {"file": "../../etc/passwd"}}},)"),
         R"(levels/x.json: /assets/textures/t/file: path "../../etc/passwd" leaves the level's folder)"},
        {"absolute path", level("[]", R"( "assets": {"textures": {"t": {"file": "/etc/passwd"}}},)"),
         R"(levels/x.json: /assets/textures/t/file: path "/etc/passwd" must be relative to the level's folder)"},
        {"integer out of range", level(R"([{"name": "A", "components": [{"type": "Runner", "lives": 1e20}]}])"),
         R"(levels/x.json: /scene/0/components/0/lives: expected an integer, got 1e+20)"},
        {"fractional integer", level(R"([{"name": "A", "components": [{"type": "Runner", "lives": 2.5}]}])"),
         R"(levels/x.json: /scene/0/components/0/lives: expected an integer, got 2.5)"},
        {"unknown layer", level(R"([{"name": "A", "layer": "Sky"}])"),
         R"(levels/x.json: /scene/0/layer: expected a layer name from /layers, got "Sky")"},
    };
    // A document checked as it stands (a level built in memory) reads its fields through the same
    // steps, so every error but the text's own names the same place.
    const auto documentError = [](const std::string& text) -> std::string {
        try {
            // The text is parsed here, so Check is handed a finished document and has no file text
            // to read.
            Level::Check(LevelSource::Embedded("levels/x.json", ""), ParseJson(text, "levels/x.json"));
        } catch (const LevelError& e) {
            return e.what();
        }
        return "(loaded)";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Error(c.text), c.error);
        // One row loads and leaves A and B in the scene. Error expects an empty scene after a
        // failure, so the row after it would fail without this.
        scene.Clear();
        // Text that does not parse gives no document to hand over, so this row can only be tried
        // as text.
        if (std::string_view(c.what) != "bad JSON") {
            EXPECT_EQ(documentError(c.text), c.error);
        }
    }
}

TEST(JsonDepth, NestingIsReadUpToItsBoundAndRefusedOneLevelPast) {
    // Tries the bound itself and its neighbours, since an off-by-one would show in one of the
    // three.
    struct Case {
        int depth;
        bool accepted;
    };
    for (const Case c : {Case{kMaxJsonDepth - 1, true}, Case{kMaxJsonDepth, true}, Case{kMaxJsonDepth + 1, false}}) {
        SCOPED_TRACE(c.depth);
        // That many opening brackets followed by as many closing ones: depth 3 gives [[[]]], which
        // is valid JSON, so depth is the one thing that can be refused.
        const std::string text = std::string(size_t(c.depth), '[') + std::string(size_t(c.depth), ']');
        if (c.accepted) {
            EXPECT_NO_THROW(ParseJson(text, "deep.json"));
            continue;
        }
        try {
            ParseJson(text, "deep.json");
            ADD_FAILURE() << "accepted";
        } catch (const LevelError& e) {
            // The bound is written out in this text, so changing kMaxJsonDepth means changing it
            // here too.
            EXPECT_NE(std::string(e.what()).find("nested deeper than 2100 levels"), std::string::npos) << e.what();
        }
    }
}

TEST(JsonText, DocumentsAreTheLibrarysOwnAndARepeatedKeyKeepsItsPlaceWithTheLastValue) {
    std::string many = "{";
    // Uses 25 different keys for 40 members, so k0 to k14 come twice: k0 first holds [0] and later
    // [25], and must keep its first place with the later value.
    for (int i = 0; i < 40; ++i) many += "\"k" + std::to_string(i % 25) + "\": [" + std::to_string(i) + "],";
    // The loop leaves a comma after its last member, and this closing member makes the text valid.
    many += "\"last\": {}}";
    const std::string cases[] = {
        R"({"b": 1, "a": [true, null, -2, 18446744073709551615, 0.5, "t\u00e9"], "c": {"d": {"e": []}}})",
        R"([[], {}, [[1], {"x": [2, {"y": 3}]}], "s"])",
        R"(// a comment
           {"a": 1, "b": 2, "a": {"z": 3}, "c": 4, "b": 5})",
        many,
        "7",
        R"("alone")",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // The last two arguments let the library throw on errors and skip comments, which one of
        // the cases needs.
        const Json expected = Json::parse(text, nullptr, true, true);
        const Json parsed = ParseJson(text, "case.json");
        EXPECT_EQ(parsed, expected);
        // The text is compared as well because the library's equality takes 1 and 1.0 as the same
        // number, while their dumps differ.
        EXPECT_EQ(parsed.dump(), expected.dump()) << "members keep the library's order";
    }
}

TEST_F(LevelTest, ComponentReferenceNeedsTheComponent) {
    const std::string text = R"({"format": "runner-level/1", "scene": [
        {"name": "A", "components": [{"type": "Holder2"}]}]})";
    // Nothing registers "Holder2", so the load stops at the type before any reference matters.
    EXPECT_EQ(Error(text), R"(levels/x.json: /scene/0/components/0/type: unknown component type "Holder2")");
    // Unlike a transform, a Marker is present only where an object lists it, so a reference of
    // this type can find its object and still fail.
    struct WantsMarker : Component {
        Ref<Marker> marker;
        static void Describe(Description<WantsMarker>& d) { d.Field("marker", &WantsMarker::marker); }
    };
    RegisterComponent<WantsMarker>("WantsMarker");
    const std::string refText = R"({"format": "runner-level/1", "scene": [
        {"name": "A", "components": [{"type": "WantsMarker", "marker": {"ref": "/B"}}]}, {"name": "B"}]})";
    // B exists, so the message is not that of an unresolved path: it names the component that was
    // expected and the object that was found.
    EXPECT_EQ(
        Error(refText),
        R"(levels/x.json: /scene/0/components/0/marker: reference "/B": expected an object with a Marker component, got "B")");
}

TEST_F(LevelTest, DumpListsEveryObjectInTheLevelFilesOwnForm) {
    LoadLevel(kGood);
    Step(3);
    // The frame number is handed in by the caller, so the check of "frame" below tests that it is
    // passed through and not that the scene counts.
    const nlohmann::ordered_json dump = StateDump::Build(scene, 3, 0.1);
    EXPECT_EQ(dump["frame"], 3);
    const auto& objects = dump["objects"];
    std::vector<std::string> paths;
    // Objects come depth first, a parent before its children and siblings in file order. The
    // indices used below rest on this: 0 is Player, 2 Gun0, 3 Gun1 and 5 Sleeper.
    for (const auto& o : objects) paths.push_back(o["path"]);
    // Templates are not part of the scene; inactive objects are.
    EXPECT_EQ(paths, (std::vector<std::string>{"Player", "Player/Guns", "Player/Guns/Gun0", "Player/Guns/Gun1",
                                               "Camera", "Sleeper"}));
    const auto& player = objects[0];
    EXPECT_EQ(player["tag"], "Player");
    EXPECT_EQ(player["layer"], "Player");
    EXPECT_EQ(player["position"], nlohmann::ordered_json::parse("[1.0, 0.0, 2.0]"));
    // The level gives no rotation, so this is the identity, written as four numbers with the 1
    // last.
    EXPECT_EQ(player["rotation"], nlohmann::ordered_json::parse("[0.0, 0.0, 0.0, 1.0]"));
    EXPECT_EQ(objects[3]["active"], false);
    const auto& runner = player["components"][0];
    EXPECT_EQ(runner["type"], "Runner");
    EXPECT_EQ(runner["verSpeed"], 8.0);
    EXPECT_EQ(runner["mode"], "Run");
    EXPECT_EQ(runner["target"]["ref"], "template:Bullet");
    // The id in the reference must be the one that Gun0 itself is listed with, so that a reader of
    // the dump can match the two.
    EXPECT_EQ(runner["barrel"], (nlohmann::ordered_json{{"ref", "Player/Guns/Gun0"}, {"id", objects[2]["id"]}}));
    EXPECT_EQ(runner["mask"], nlohmann::ordered_json::parse(R"(["Target"])"));
    // A level file may not set this field, yet the dump shows it.
    EXPECT_EQ(runner["created"], 1);
    // Sleeper's Runner names no target, and an empty reference is written as null, not left out.
    EXPECT_TRUE(objects[5]["components"][0]["target"].is_null());
}

namespace {
/// Clones of one template share their path; only the id tells them apart.
struct Pool : Component {
    // Set from the level, where it must name the template the clones are made from.
    Ref<SceneObject> prefab;
    // Filled at run time and described as state, so the dump has to write a list of references
    // that no level file gave.
    std::vector<Ref<SceneObject>> idle;
    static void Describe(Description<Pool>& d) {
        d.Field("prefab", &Pool::prefab);
        d.State("idle", &Pool::idle);
    }
};
}  // namespace

TEST_F(LevelTest, DumpedReferencesToPooledClonesCarryTheirIds) {
    RegisterComponent<Pool>("Pool");
    LoadLevel(R"({"format": "runner-level/1", "templates": [{"name": "Bullet"}],
        "scene": [{"name": "Gun", "components": [{"type": "Pool", "prefab": {"ref": "template:Bullet"}}]},
                  {"name": "Bullets"}]})");
    Pool* pool = scene.Find("Gun")->GetComponent<Pool>();
    // The clones go under "Bullets", so all three get the path "Bullets/Bullet(Clone)".
    for (int i = 0; i < 3; ++i) pool->idle.push_back(&Scene::Clone(*pool->prefab, &scene.Find("Bullets")->transform()));
    // Pool order differs from creation order.
    std::swap(pool->idle[0], pool->idle[2]);
    const nlohmann::ordered_json dump = StateDump::Build(scene, 0, 0.0);
    std::vector<uint64_t> cloneIds;
    // The dump lists the clones in the order they were made, so cloneIds[0] belongs to the first.
    for (const auto& o : dump["objects"])
        if (o["path"] == "Bullets/Bullet(Clone)") cloneIds.push_back(o["id"]);
    ASSERT_EQ(cloneIds.size(), 3u);
    EXPECT_EQ(std::set<uint64_t>(cloneIds.begin(), cloneIds.end()).size(), 3u) << "each clone its own id";
    // Gun is the first object of the level, hence index 0, and Pool is its only component.
    const auto& idle = dump["objects"][0]["components"][0]["idle"];
    ASSERT_EQ(idle.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(idle[i]["ref"], "Bullets/Bullet(Clone)");
        EXPECT_EQ(idle[i]["id"], pool->idle[i]->id());
    }
    // After the swap, place 0 of the pool holds the third clone and place 2 the first. Ids written
    // in creation order and not in pool order would fail here.
    EXPECT_EQ(idle[0]["id"], cloneIds[2]);
    EXPECT_EQ(idle[2]["id"], cloneIds[0]);
}

TEST_F(LevelTest, ReloadBuildsAFreshLevelAtTheEndOfTheFrame) {
    LoadLevel(kGood);
    SceneObject* player = scene.Find("Player");
    // A value the file does not have, so that a reload which kept the old object would be noticed.
    player->GetComponent<Runner>()->verSpeed = 99;
    // A Ref turns false once its object is destroyed. The raw pointer cannot tell, and must not be
    // used after the Step below.
    Ref<SceneObject> old = player;
    // Only asks for the load. Destroying the objects at once would pull them away from code still
    // running in this frame.
    LevelManager::LoadLevel(0);
    EXPECT_TRUE(old) << "the load waits for the end of the frame";
    Step();
    EXPECT_FALSE(old);
    ASSERT_NE(scene.Find("Player"), nullptr);
    // The level file's value again, in place of the 99 set above.
    EXPECT_EQ(scene.Find("Player")->GetComponent<Runner>()->verSpeed, 8.0f);
}

TEST_F(LevelTest, AReloadOfTheCheckedTextTakesTheCheckedObjectsAsALoadWouldMakeThem) {
    const LevelSource source = LevelSource::Embedded("levels/x.json", kGood);
    // Has to match the source given to Load and Reload, as the running level is tracked by it.
    LevelManager::SetStartLevel(source);
    Level::Load(source, scene);
    // The dump with every id counted from the level's first object, references' ids included.
    const auto dumpFromFirstId = [this] {
        // The ids differ between two loads by where the counting started, so the dumps can only be
        // compared after that start is taken off.
        Json dump = StateDump::Build(scene, 0, 0.0);
        const uint64_t first = dump["objects"][0]["id"].get<uint64_t>();
        // A std::function, because the lambda calls itself by name and captures that name by
        // reference.
        const std::function<void(Json&)> relabel = [&](Json& j) {
            if (j.is_object() && j.contains("id")) j["id"] = j["id"].get<uint64_t>() - first;
            // Goes through arrays as well as objects, since references with ids sit deep inside
            // the component lists.
            if (j.is_structured())
                for (Json& child : j) relabel(child);
        };
        relabel(dump);
        return std::pair(dump, first);
    };
    // Nothing has been checked yet, so this reload builds its objects anew and gives the dump to
    // compare with.
    Level::Reload(scene, source);
    const auto [fresh, freshFirst] = dumpFromFirstId();
    // Check reads the level ahead of time, and the Reload after it may take those objects over.
    // The order is the point of the test: without this call the second reload would only repeat
    // the first.
    Level::Check(source);
    Level::Reload(scene, source);
    const auto [swapped, swappedFirst] = dumpFromFirstId();
    EXPECT_EQ(swapped, fresh);
    // The first id moves on by exactly the number of objects in the scene. If checking used up ids
    // of the running scene, the gap would be larger.
    EXPECT_EQ(swappedFirst, freshFirst + scene.ObjectCount()) << "numbered on from the level before, as a load numbers";

    SceneObject* player = scene.Find("Player");
    ASSERT_NE(player, nullptr);
    const Runner* r = player->GetComponent<Runner>();
    // A count of 2 would mean the hook had already run during the check, outside the running
    // scene.
    EXPECT_EQ(r->created, 1) << "hooks run once, in the running scene";
    EXPECT_EQ(r->barrel.Get(), &scene.Find("Player/Guns/Gun0")->transform());
    EXPECT_NEAR(r->curve.Evaluate(1.0f), 1.0f, 1e-6f);
    // The origin is what the error messages of later edits are built from, so it has to come along
    // with the taken objects.
    ASSERT_NE(Level::OriginOf(*player), nullptr);
    EXPECT_EQ(Level::OriginOf(*player)->pointer, "/scene/0");
    EXPECT_EQ(Level::OriginOf(*scene.Find("Camera"))->pointer, "/scene/1");
    std::vector<const Runner*> runners;
    // The order is that of the file: Player, Camera, Sleeper. Inactive objects are listed, while
    // the Runner of the Bullet template is not.
    for (const Runner* each : Scene::All<Runner>()) runners.push_back(each);
    EXPECT_EQ(runners, (std::vector<const Runner*>{r, scene.Find("Camera")->GetComponent<Runner>(),
                                                   scene.Find("Sleeper")->GetComponent<Runner>()}))
        << "the scene's lists hold the taken components in order, templates left out";
    ASSERT_TRUE(r->target);
    EXPECT_TRUE(r->target->IsTemplate());
    // The templates were taken over too, so a clone must still remap its reference and run its own
    // hook.
    SceneObject& bullet = Scene::Clone(*r->target);
    EXPECT_EQ(bullet.GetComponent<Runner>()->target.Get(), &bullet.transform().GetChild(0).gameObject());
    EXPECT_EQ(bullet.GetComponent<Runner>()->created, 1);
    Step();
    EXPECT_TRUE(scene.Find("Player")) << "the checked objects belong to the running scene";
}

namespace {
// A record inside a list. The reference has to be found again for a clone, and the state field
// must not be carried over to it.
struct Entry {
    int count = 0;
    Ref<SceneObject> target;
    int used = 0;
    static void Describe(RecordDescription<Entry>& d) {
        d.Field("count", &Entry::count);
        d.Field("target", &Entry::target);
        d.State("used", &Entry::used);
    }
};
// Describes only the list; the fields of its elements come from Entry's own description.
struct Pools : Component {
    std::vector<Entry> entries;
    static void Describe(Description<Pools>& d) { d.Field("entries", &Pools::entries); }
};
}  // namespace

TEST_F(LevelTest, RecordsReadAsObjectsAndRemapInClones) {
    RegisterComponent<Pools>("Pools");
    LoadLevel(R"({"format": "runner-level/1", "scene": [
        {"name": "Spawner", "components": [{"type": "Pools", "entries": [
            {"count": 2, "target": {"ref": "Folder"}}, {"count": 5}]}],
         "children": [{"name": "Folder"}]}]})");
    SceneObject* spawner = scene.Find("Spawner");
    Pools* pools = spawner->GetComponent<Pools>();
    // The lines below index both entries, so a wrong size has to stop the test.
    ASSERT_EQ(pools->entries.size(), 2u);
    EXPECT_EQ(pools->entries[0].target.Get(), scene.Find("Spawner/Folder"));
    EXPECT_EQ(pools->entries[1].count, 5);
    // Changed on the original before cloning, so that the 0 expected in the copy shows a reset and
    // not a value that was equal anyway.
    pools->entries[0].used = 3;
    SceneObject& copy = Scene::Clone(*spawner);
    const Pools* c = copy.GetComponent<Pools>();
    // Folder lies inside the cloned tree, so the copy must point at its own child and not at the
    // original's.
    EXPECT_EQ(c->entries[0].target.Get(), &copy.transform().GetChild(0).gameObject());
    EXPECT_EQ(c->entries[0].used, 0);
    // The key is misspelled on purpose. The message lists count and target but not used, because
    // state cannot be set from a file.
    const std::string bad = R"({"format": "runner-level/1", "scene": [
        {"name": "S", "components": [{"type": "Pools", "entries": [{"cuont": 2}]}]}]})";
    // Spawner and its copy are still in the scene here, while Error expects none after the
    // failure, so the earlier level has to be gone as well.
    EXPECT_EQ(
        Error(bad),
        R"(levels/x.json: /scene/0/components/0/entries/0/cuont: unknown field "cuont" (expected count, target))");
}

TEST_F(LevelTest, AReloadWhoseFileWentMissingReportsIt) {
    namespace fs = std::filesystem;
    Level::RegisterAssetCategory("blobs", [](const Json&, const fs::path& file, ReadContext& ctx) {
        if (!fs::exists(file)) ctx.FailWith("cannot read \"" + file.filename().string() + "\"");
        return std::make_shared<int>(1);
    });
    const fs::path dir = testing_support::TempPath("level_reload_test");
    fs::create_directories(dir);
    // The temporary stream is closed at the end of the statement, so the content is on disk before
    // the level is read.
    std::ofstream(dir / "blob.bin") << "x";
    std::ofstream(dir / "level.json") << R"({"format": "runner-level/1",
        "assets": {"blobs": {"b": {"file": "blob.bin"}}}, "scene": [{"name": "A"}]})";
    LevelSource source = LevelSource::FromFile(dir / "level.json");
    // LoadLevel(0) below goes by this start level, so it must be set before the reload is asked
    // for.
    LevelManager::SetStartLevel(source);
    Level::Load(source, scene);
    // The first load has succeeded with the file in place. Removing it now means that only the
    // reload can fail.
    fs::remove(dir / "blob.bin");
    LevelManager::LoadLevel(0);
    // The error comes out of Step and not out of LoadLevel, because the load runs at the end of
    // the frame. An EXPECT lets the test go on to remove its folder even when nothing is thrown.
    EXPECT_THROW(Step(), LevelError);
    fs::remove_all(dir);
}
