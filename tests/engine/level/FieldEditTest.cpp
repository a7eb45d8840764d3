// Live field edits, the inspector's path: values in the level file's form, read by the loader's
// readers against the running level and the live scene.
#include <gtest/gtest.h>

#include "engine/level/FieldEdit.h"
#include "engine/reflect/Description.h"
#include "engine/reflect/Record.h"
#include "support/SceneFixture.h"

using namespace engine;
using Json = nlohmann::ordered_json;

namespace {
enum class Gait { Walk, Run, Sprint };
}
// A template can be specialized only in a namespace that encloses it, so the unnamed namespace is
// closed first and reopened below. The names stand in the order of the enumerators: value 1 is
// "Run".
template <>
struct engine::EnumNames<Gait> {
    static constexpr std::array<std::string_view, 3> names{"Walk", "Run", "Sprint"};
};

namespace {
// A record used as a field value, holding a plain number and a reference, so that an edit has to
// resolve a reference one level down.
struct Shot {
    float speed = 1.0f;
    Ref<SceneObject> muzzle;
    static void Describe(RecordDescription<Shot>& d) {
        d.Field("speed", &Shot::speed);
        d.Field("muzzle", &Shot::muzzle);
    }
};

// Has a field of each kind the edits below cover. Its described names are the ones that Set and
// Get look up.
class Tuned : public Component {
public:
    bool canShoot = false;
    int lives = 3;
    float verSpeed = 1.0f;
    std::string label;
    Gait gait = Gait::Walk;
    Vec2 offset{0.0f};
    Vec3 spread{0.0f};
    Color tint{1.0f};
    Quat turn{1, 0, 0, 0};
    Curve ramp;
    LayerMask mask;
    Ref<SceneObject> target;
    Ref<Transform> barrel;
    std::vector<float> stops;
    Shot shot;
    int hits = 0;
    static void Describe(Description<Tuned>& d) {
        d.Field("canShoot", &Tuned::canShoot);
        d.Field("lives", &Tuned::lives);
        d.Field("verSpeed", &Tuned::verSpeed);
        d.Field("label", &Tuned::label);
        d.Field("gait", &Tuned::gait);
        d.Field("offset", &Tuned::offset);
        d.Field("spread", &Tuned::spread);
        d.Field("tint", &Tuned::tint);
        d.Field("turn", &Tuned::turn);
        d.Field("ramp", &Tuned::ramp);
        d.Field("mask", &Tuned::mask);
        d.Field("target", &Tuned::target);
        d.Field("barrel", &Tuned::barrel);
        d.Field("stops", &Tuned::stops);
        d.Field("shot", &Tuned::shot);
        // Described as state and not as a field, so Set must refuse it by name, with another
        // message than for a name it does not know.
        d.State("hits", &Tuned::hits);
    }
};

class FieldEditTest : public testing_support::SceneFixture {
protected:
    // The type has to be registered before the level that names it is loaded. The level has two
    // children called "Twin" to give an ambiguous path, and its file name is the one the error
    // messages begin with.
    FieldEditTest() {
        RegisterComponent<Tuned>("Tuned");
        LoadLevel(R"({"format": "runner-level/1", "layers": ["Default", "Player", "Target"],
          "assets": {"curves": {"pop": [[0, 0], [1, 2]]}},
          "templates": [{"name": "Bullet"}],
          "scene": [{"name": "Player", "components": [{"type": "Tuned"}],
                     "children": [{"name": "Gun"}, {"name": "Twin"}, {"name": "Twin"}]},
                    {"name": "Camera"}]})",
                  "levels/tune.json");
        tuned = scene.Find("Player")->GetComponent<Tuned>();
    }
    // Points into the scene, which owns the component; valid as long as this level stays loaded.
    Tuned* tuned = nullptr;
};

TEST_F(FieldEditTest, EveryFieldKindIsSetFromItsFileFormAndReadsBackAsTheDumpWritesIt) {
    // The rows edit one and the same component in turn, so a field named twice ends with the value
    // of its later row.
    struct Case {
        const char* field;
        const char* value;
        const char* readBack;  ///< null: the value itself
    };
    const Case cases[] = {
        {"canShoot", "true", nullptr},
        {"lives", "7", nullptr},
        {"verSpeed", "12.5", nullptr},
        {"label", R"("fast")", nullptr},
        {"gait", R"("Sprint")", nullptr},
        {"gait", "1", R"("Run")"},
        {"offset", "[1.5, -2.0]", nullptr},
        {"spread", "[0.5, 1.0, 2.0]", nullptr},
        {"tint", "[1.0, 0.5, 0.0]", "[1.0, 0.5, 0.0, 1.0]"},
        {"turn", "[0.0, 90.0, 0.0]", nullptr},
        {"ramp", R"("pop")", "[[0.0, 0.0, 0.0, 0.0], [1.0, 2.0, 0.0, 0.0]]"},
        {"ramp", "[[0, 1], [2, 3, 0.5, 0.5]]", "[[0.0, 1.0, 0.0, 0.0], [2.0, 3.0, 0.5, 0.5]]"},
        {"mask", R"(["Player", "Target"])", nullptr},
        {"stops", "[1.0, 2.5, 4.0]", nullptr},
        {"target", "null", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        EXPECT_EQ(FieldEdit::Set(*tuned, c.field, Json::parse(c.value)), "");
        const Json back = FieldEdit::Get(*tuned, c.field);
        // The read-back text is needed where the dump has a fuller form than the input: a colour
        // gains its alpha, an enum number becomes its name, and a curve's name becomes its keys.
        const Json expected = Json::parse(c.readBack ? c.readBack : c.value);
        // Three numbers are compared with a tolerance, because "turn" goes from degrees to a
        // quaternion and back and does not return exactly. "spread" and "stops" have the same
        // shape and take this branch as well.
        if (back.is_array() && back.size() == 3 && back[0].is_number())
            for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(back[i].get<float>(), expected[i].get<float>(), 1e-4f);
        else
            EXPECT_EQ(back, expected);
    }
    EXPECT_EQ(tuned->verSpeed, 12.5f);
    // The later "gait" row gave the number 1, which is Run.
    EXPECT_EQ(tuned->gait, Gait::Run);
    // Layers are numbered by their place in the level's list: Default is 0, Player 1 and Target 2.
    EXPECT_TRUE(tuned->mask.Contains(1) && tuned->mask.Contains(2));
}

TEST_F(FieldEditTest, ReferencesResolveInTheLiveSceneRelativeToTheObject) {
    SceneObject* player = scene.Find("Player");
    // A leading slash starts the search at the scene root; the bare "Gun" below starts at the
    // children of Player, the object that holds the component.
    EXPECT_EQ(FieldEdit::Set(*tuned, "target", Json::parse(R"({"ref": "/Camera"})")), "");
    EXPECT_EQ(tuned->target.Get(), scene.Find("Camera"));
    EXPECT_EQ(FieldEdit::Set(*tuned, "barrel", Json::parse(R"({"ref": "Gun"})")), "");
    // The same kind of path fills a reference to a component: the object is found first, then its
    // transform is taken.
    EXPECT_EQ(tuned->barrel.Get(), &scene.Find("Player/Gun")->transform());
    EXPECT_EQ(FieldEdit::Set(*tuned, "target", Json::parse(R"({"ref": "template:Bullet"})")), "");
    EXPECT_EQ(tuned->target.Get(), scene.FindTemplate("Bullet"));
    // The record is set as a whole, yet the reference inside it is still looked up from Player.
    EXPECT_EQ(FieldEdit::Set(*tuned, "shot", Json::parse(R"({"speed": 4, "muzzle": {"ref": "Gun"}})")), "");
    EXPECT_EQ(tuned->shot.muzzle.Get(), scene.Find("Player/Gun"));
    // An object made at run time can be named too: the live scene, not the file, is searched.
    scene.CreateObject("Spawned", &player->transform());
    EXPECT_EQ(FieldEdit::Set(*tuned, "target", Json::parse(R"({"ref": "Spawned"})")), "");
    // Get writes the path from the scene root plus the id, not the relative path that was set.
    EXPECT_EQ(FieldEdit::Get(*tuned, "target"),
              (Json{{"ref", "Player/Spawned"}, {"id", scene.Find("Player/Spawned")->id()}}));
}

TEST_F(FieldEditTest, ABadValueIsRefusedWithTheLoadersMessageAndTheFieldKeepsItsValue) {
    // Values that differ from the defaults, so a refused edit that reset a field would be noticed
    // as well as one that changed it.
    tuned->verSpeed = 8.0f;
    tuned->stops = {1.0f, 2.0f};
    tuned->target = scene.Find("Camera");
    struct Case {
        const char* field;
        const char* value;
        const char* message;
    };
    // The messages carry the place in the file where the component came from: Player is /scene/0
    // and Tuned its component 0. For a list the index of the bad element follows, as in stops/1.
    const Case cases[] = {
        {"verSpeed", R"("fast")", R"(levels/tune.json: /scene/0/components/0/verSpeed: expected a number, got "fast")"},
        {"stops", R"([3, "x"])", R"(levels/tune.json: /scene/0/components/0/stops/1: expected a number, got "x")"},
        {"gait", R"("Jog")",
         R"(levels/tune.json: /scene/0/components/0/gait: expected one of "Walk", "Run", "Sprint", got "Jog")"},
        {"target", R"({"ref": "Twin"})",
         R"(levels/tune.json: /scene/0/components/0/target: unresolved reference "Twin": the path is not unique: 2 objects are named "Twin" under "Player")"},
        {"ramp", R"("flat")",
         R"(levels/tune.json: /scene/0/components/0/ramp: expected the name of a curve in /assets/curves, got "flat")"},
        {"hits", "3", R"(levels/tune.json: /scene/0/components/0/hits: "hits" is a working field and cannot be set)"},
        {"speed", "3", R"(levels/tune.json: /scene/0/components/0/speed: unknown field "speed")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Set returns its error as text, empty on success, so a failed edit does not throw into
        // the caller.
        EXPECT_EQ(FieldEdit::Set(*tuned, c.field, Json::parse(c.value)), c.message);
    }
    EXPECT_EQ(tuned->verSpeed, 8.0f);
    // The 3 in front of the bad "x" is a valid number, so the list could have been partly
    // overwritten when the error came.
    EXPECT_EQ(tuned->stops, (std::vector<float>{1.0f, 2.0f})) << "a list that failed half way is put back";
    EXPECT_EQ(tuned->target.Get(), scene.Find("Camera"));
}

}  // namespace
