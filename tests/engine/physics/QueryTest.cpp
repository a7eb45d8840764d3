#include <gtest/gtest.h>

#include <functional>

#include "PhysicsFixture.h"
#include "engine/core/MeshData.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/reflect/Description.h"

using namespace engine;
using namespace physics_test;

namespace {

constexpr int kWall = 1, kTarget = 2, kGate = 3;

class QueryTest : public PhysicsFixture {
protected:
    // Along +Z from the origin: a wall box at 5 (faces at 4.5 and 5.5), a target box on another
    // layer at 8, a trigger gate at 3, and a box around z = 1.5 that the cases start inside.
    QueryTest() {
        Box("wall", {0, 0, 5}, Vec3(1), kWall);
        Box("target", {0, 0, 8}, Vec3(1), kTarget);
        Box("gate", {0, 0, 3}, {1, 1, 0.2f}, kGate, true);
        Box("shell", {0, 0, 1.5f}, Vec3(1), kWall);
    }

    /// Four boxes that join the world apart and then move to z = `z` in reverse order, so that
    /// Bullet's tree holds them in another order than they joined.
    std::vector<BoxCollider*> ShuffledBoxes(float z, const std::function<BoxCollider&(int)>& make) {
        std::vector<BoxCollider*> boxes;
        for (int i = 0; i < 4; ++i) boxes.push_back(&make(i));
        Step();
        for (int i = 3; i >= 0; --i) boxes[size_t(i)]->transform().SetLocalPosition({0, 0, z});
        return boxes;
    }
};

struct CastCase {
    const char* name;
    bool sphere;  // a sphere cast of radius 0.25, else a ray
    Vec3 origin;
    float along;  // +1: towards +Z, -1: back towards -Z
    float distance;
    LayerMask mask;
    const char* expected;  // collider name, or null for no hit
    float expectedDistance;
};

TEST_F(QueryTest, CastsFindTheNearestColliderOnTheirLayersWithinTheirDistance) {
    const LayerMask wall = LayerMask::Of(kWall), all = LayerMask::All();
    const LayerMask wallAndTarget{wall.bits | LayerMask::Of(kTarget).bits};
    const CastCase cases[] = {
        {"ray hit", false, {0, 0, 2.5f}, 1, 10, wall, "wall", 2.0f},
        {"sphere hit", true, {0, 0, 2.5f}, 1, 10, wall, "wall", 1.75f},
        {"ray misses by layer", false, {0, 0, 2.5f}, 1, 10, LayerMask::Of(kTarget + 10), nullptr, 0},
        {"sphere misses by layer", true, {0, 0, 2.5f}, 1, 10, LayerMask{}, nullptr, 0},
        {"ray stops short", false, {0, 0, 2.5f}, 1, 1.99f, wall, nullptr, 0},
        {"sphere stops short", true, {0, 0, 2.5f}, 1, 1.7f, wall, nullptr, 0},
        {"ray hits a trigger", false, {0, 0, 2.5f}, 1, 10, all, "gate", 0.4f},
        {"sphere hits a trigger", true, {0, 0, 2.5f}, 1, 10, all, "gate", 0.15f},
        {"ray leaves the box it starts in", false, {0, 0, 1.5f}, 1, 10, wall, "wall", 3.0f},
        {"sphere leaves the box it starts in", true, {0, 0, 1.5f}, 1, 10, wall, "wall", 2.75f},
        {"sphere starting in the gate skips it", true, {0, 0, 3.1f}, 1, 10, all, "wall", 1.15f},
        {"sphere backing out of the gate skips it", true, {0, 0, 3.05f}, -1, 10, all, "shell", 0.8f},
        {"ray backing out of the gate skips it", false, {0, 0, 3.0f}, -1, 10, all, "shell", 1.0f},
        {"ray takes the nearer of two", false, {0, 0, 0}, 1, 10, wallAndTarget, "shell", 1.0f},
        {"sphere takes the nearer of two", true, {0, 0, 0}, 1, 10, wallAndTarget, "shell", 0.75f},
        {"sphere passes what is behind it", true, {0, 0, 6.0f}, 1, 10, wallAndTarget, "target", 1.25f},
    };
    for (const CastCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Any length of direction will do.
        const Vec3 direction(0, 0, 3 * c.along);
        const auto hit = c.sphere ? Physics::SphereCast(c.origin, 0.25f, direction, c.distance, c.mask)
                                  : Physics::Raycast(c.origin, direction, c.distance, c.mask);
        if (!c.expected) {
            EXPECT_FALSE(hit) << NameOf(hit->collider);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(NameOf(hit->collider), c.expected);
        EXPECT_NEAR(hit->distance, c.expectedDistance, 1e-4f);
        EXPECT_NEAR(hit->normal.z, -c.along, 1e-4f);
        EXPECT_NEAR(hit->point.z, c.origin.z + c.along * (c.expectedDistance + (c.sphere ? 0.25f : 0.0f)), 1e-3f);
    }
}

TEST_F(QueryTest, EquallyNearHitsGoToTheColliderThatJoinedFirst) {
    for (float z : {20.5f, 30.5f}) {
        SCOPED_TRACE(z);
        const auto boxes = ShuffledBoxes(z, [&](int i) -> BoxCollider& {
            return Box("tie" + std::to_string(i), {0, 0, z + 100.0f * float(i % 2)});
        });
        const auto ray = Physics::Raycast({0, 0, z - 5.5f}, {0, 0, 1}, 10, LayerMask::Of(0));
        const auto sweep = Physics::SphereCast({0, 0, z - 5.5f}, 0.3f, {0, 0, 1}, 10, LayerMask::Of(0));
        ASSERT_TRUE(ray && sweep);
        EXPECT_EQ(NameOf(ray->collider), NameOf(boxes[0]));
        EXPECT_EQ(NameOf(sweep->collider), NameOf(boxes[0]));
        for (BoxCollider* b : boxes) Scene::Destroy(b->gameObject());
        Step();
    }
}

TEST_F(QueryTest, OverlapBoxFindsSettledCollidersInTheQueryTrees) {
    // Enough still colliders that they leave the movers' list for the trees, the young one
    // merging into the big one.
    std::vector<BoxCollider*> boxes;
    for (int i = 0; i < 150; ++i)
        boxes.push_back(&Box("s" + std::to_string(i), {float(i % 3) * 3.0f, 0, 2.0f * float(i / 3)}, Vec3(1),
                             i % 2 ? kTarget : kWall));
    Step(8);
    ASSERT_EQ(Physics::GetStats().movers, 0u) << "every collider settled";
    std::vector<Collider*> found;
    const auto names = [&] {
        Lines n;
        for (Collider* c : found) n.push_back(NameOf(c));
        return n;
    };
    struct Case {
        Vec3 center, half;
        LayerMask mask;
        Lines expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, Vec3(0.4f), LayerMask::All(), {"s0"}},
        {{1.5f, 0, 60}, {1.6f, 0.4f, 0.4f}, LayerMask::All(), {"s90", "s91"}},
        {{3, 0, 61}, {0.4f, 0.4f, 1.2f}, LayerMask::All(), {"s91", "s94"}},
        {{3, 0, 61}, {0.4f, 0.4f, 1.2f}, LayerMask::Of(kTarget), {"s91"}},
        {{3, 0, 200}, Vec3(1.0f), LayerMask::All(), {}},
    };
    for (const Case& c : cases) {
        Physics::OverlapBox(c.center, c.half, c.mask, found);
        EXPECT_EQ(names(), c.expected) << c.center.x << "," << c.center.z;
    }
    // One moved, the rest settled: the moved one is found at its new place only.
    boxes[0]->transform().SetLocalPosition({3, 0, 61});
    Step(8);
    Physics::OverlapBox({3, 0, 61}, {0.4f, 0.4f, 1.2f}, LayerMask::All(), found);
    EXPECT_EQ(names(), (Lines{"s0", "s91", "s94"}));
    Physics::OverlapBox({0, 0, 0}, Vec3(0.4f), LayerMask::All(), found);
    EXPECT_EQ(names(), Lines{});
}

TEST_F(QueryTest, OverlapBoxListsCollidersInJoinOrderOnItsLayers) {
    const auto boxes = ShuffledBoxes(40, [&](int i) -> BoxCollider& {
        return Box("b" + std::to_string(i), {0.1f * float(i), 0, 140.0f - 100.0f * float(i % 2)}, Vec3(1),
                   i % 2 ? kTarget : kWall);
    });
    std::vector<Collider*> found;
    const auto names = [&] {
        Lines n;
        for (Collider* c : found) n.push_back(NameOf(c));
        return n;
    };
    const auto query = [&](LayerMask mask) { return Physics::OverlapBox({0, 0, 40}, Vec3(1), mask, found); };
    EXPECT_EQ(query(LayerMask::All()), 4u);
    EXPECT_EQ(names(), (Lines{"b0", "b1", "b2", "b3"}));
    query(LayerMask::Of(kTarget));
    EXPECT_EQ(names(), (Lines{"b1", "b3"}));

    // Switching off takes effect at once; a collider that comes back keeps its place.
    boxes[1]->SetEnabled(false);
    boxes[2]->gameObject().SetActive(false);
    query(LayerMask::All());
    EXPECT_EQ(names(), (Lines{"b0", "b3"}));
    boxes[1]->SetEnabled(true);
    boxes[2]->gameObject().SetActive(true);
    query(LayerMask::All());
    EXPECT_EQ(names(), (Lines{"b0", "b1", "b2", "b3"}));

    // Added this frame with its fields set afterwards, as the game's stations do; a face that
    // only touches the query's counts.
    SceneObject& late = Make("late");
    late.transform().SetLocalPosition({0, 0, 43});
    late.AddComponent<BoxCollider>().size = {1, 1, 4};
    // Moved away this frame: gone from the very next query.
    boxes[0]->transform().SetLocalPosition({0, 0, 60});
    query(LayerMask::All());
    EXPECT_EQ(names(), (Lines{"b1", "b2", "b3", "late"}));
}

TEST_F(QueryTest, OverlapBoxTellsCloseCallsApartLikeItsDeepOnes) {
    // Unit boxes beside a unit query box at x = 0, each on its own stretch of track; a gap or an
    // overlap of half a millimetre is left to the exact box test, a deeper one is plain.
    constexpr int kProbe = 20;
    struct Case {
        const char* name;
        float x;  // the box's centre; 1 is face to face with the query
        float turn;
        bool found;
    };
    const Case cases[] = {
        {"deep", 0.5f, 0, true},
        {"face to face", 1.0f, 0, true},
        {"half a millimetre in", 0.9995f, 0, true},
        {"half a millimetre off", 1.0005f, 0, false},
        {"two millimetres off", 1.002f, 0, false},
        {"turned, a corner just in", 1.2f, 45, true},
        {"turned, a corner just off", 1.22f, 45, false},
    };
    std::vector<Collider*> found;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const float z = -40.0f - 4.0f * float(i);
        Box(c.name, {c.x, 0, z}, Vec3(1), kProbe).transform().SetLocalEulerAngles({0, c.turn, 0});
        Physics::OverlapBox({0, 0, z}, Vec3(0.5f), LayerMask::Of(kProbe), found);
        EXPECT_EQ(found.size(), c.found ? 1u : 0u) << c.name;
    }
}

TEST_F(QueryTest, CastsFindANearerColliderThanATurnedOneWhoseBoundsBeginFirst) {
    // A box turned by 45 degrees has bounds reaching 1.41 ahead of its centre, but at x = 1 its
    // face is only 0.41 ahead; a flat box stands in between. Both casts run along +Z at x = 1.
    constexpr int kPair = 21;
    Box("turned", {0, 0, -55}, Vec3(2), kPair).transform().SetLocalEulerAngles({0, 45, 0});
    Box("flat", {1, 0, -55.8f}, {1, 1, 0.2f}, kPair);
    const auto ray = Physics::Raycast({1, 0, -60}, {0, 0, 1}, 10, LayerMask::Of(kPair));
    const auto sweep = Physics::SphereCast({1, 0, -60}, 0.25f, {0, 0, 1}, 10, LayerMask::Of(kPair));
    ASSERT_TRUE(ray && sweep);
    EXPECT_EQ(NameOf(ray->collider), "flat");
    EXPECT_NEAR(ray->distance, 4.1f, 1e-4f);
    EXPECT_EQ(NameOf(sweep->collider), "flat");
    EXPECT_NEAR(sweep->distance, 3.85f, 1e-4f);
}

TEST_F(QueryTest, ManyObjectsWithTwoCollidersEachAreFoundWhereTheyMoved) {
    // Enough objects that the world's look-up of colliders by transform grows several times, with
    // colliders leaving and coming back in between.
    constexpr int kCrowd = 22;
    constexpr int kCount = 300;
    std::vector<SceneObject*> objects;
    std::vector<BoxCollider*> boxes;
    for (int i = 0; i < kCount; ++i) {
        boxes.push_back(&Box("o" + std::to_string(i), {3.0f * float(i), 50, 0}, Vec3(1), kCrowd));
        objects.push_back(&boxes.back()->gameObject());
        objects.back()->AddComponent<SphereCollider>().radius = 0.4f;
    }
    Step();
    const auto expected = [&](int i) {
        if (i % 7 == 0 || i % 5 == 0) return 0u;  // destroyed, deactivated
        return i % 3 == 0 ? 1u : 2u;              // the box switched off
    };
    for (int i = 0; i < kCount; ++i) {
        if (i % 3 == 0) boxes[size_t(i)]->SetEnabled(false);
        if (i % 5 == 0) objects[size_t(i)]->SetActive(false);
        if (i % 7 == 0) Scene::Destroy(*objects[size_t(i)]);
    }
    Step();
    std::vector<Collider*> found;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const float z = 20.0f * float(pass + 1);
        for (int i = 0; i < kCount; ++i)
            if (i % 7 != 0) objects[size_t(i)]->transform().SetLocalPosition({3.0f * float(i), 50, z});
        for (int i = 0; i < kCount; ++i) {
            Physics::OverlapBox({3.0f * float(i), 50, z}, Vec3(0.2f), LayerMask::Of(kCrowd), found);
            ASSERT_EQ(found.size(), pass == 0 ? expected(i) : (i % 7 == 0 ? 0u : 2u)) << "o" << i;
        }
        // Everything that is left comes back.
        for (int i = 0; i < kCount; ++i) {
            if (i % 7 == 0) continue;
            boxes[size_t(i)]->SetEnabled(true);
            objects[size_t(i)]->SetActive(true);
        }
    }
}

TEST_F(QueryTest, CollidersFollowTheirObjectsWorldTransformIncludingScale) {
    struct Case {
        const char* name;
        float expectedDistance;
    };
    // Each collider stands alone on its own layer, hit by a ray along +Z from the origin.
    int layer = 10;
    auto next = [&](SceneObject& o) {
        o.SetLayer(layer);
        return LayerMask::Of(layer++);
    };
    std::vector<std::pair<Case, LayerMask>> cases;

    SceneObject& stretched = Make("stretched");
    stretched.transform().SetLocalPosition({0, 0, 5});
    stretched.transform().SetLocalScale({1, 1, 4});
    stretched.AddComponent<BoxCollider>();
    cases.push_back({{"scaled box", 3.0f}, next(stretched)});

    SceneObject& parent = Make("parent");
    parent.transform().SetLocalPosition({0, 0, 10});
    parent.transform().SetLocalScale(Vec3(2));
    SceneObject& child = Make("child", &parent);
    child.transform().SetLocalPosition({0, 0, -1});
    child.AddComponent<BoxCollider>();
    cases.push_back({{"child of a scaled parent", 7.0f}, next(child)});

    SceneObject& egg = Make("egg");
    egg.transform().SetLocalPosition({0, 0, 5});
    egg.transform().SetLocalScale({1, 3, 1});
    egg.AddComponent<SphereCollider>();
    cases.push_back({{"sphere takes the largest scale", 3.5f}, next(egg)});

    SceneObject& pill = Make("pill");
    pill.transform().SetLocalPosition({0, 0, 10});
    auto& capsule = pill.AddComponent<CapsuleCollider>();
    capsule.direction = CapsuleCollider::Z;
    capsule.height = 4;
    cases.push_back({{"capsule along Z", 8.0f}, next(pill)});

    SceneObject& turned = Make("turned");
    turned.transform().SetLocalPosition({0, 0, 5});
    turned.transform().SetLocalEulerAngles({0, 90, 0});
    turned.AddComponent<BoxCollider>().size = {1, 1, 4};
    cases.push_back({{"rotated box", 4.5f}, next(turned)});

    SceneObject& offset = Make("offset");
    offset.transform().SetLocalPosition({0, 0, 5});
    offset.transform().SetLocalScale(Vec3(2));
    offset.AddComponent<BoxCollider>().center = {0, 0, -1};
    cases.push_back({{"centre scales with the object", 2.0f}, next(offset)});

    for (auto& [c, mask] : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 1}, 20, mask);
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->distance, c.expectedDistance, 1e-4f);
    }

    // Moving the parent moves the child's collider for the very next query.
    parent.transform().SetLocalPosition({0, 0, 12});
    const auto moved = Physics::Raycast({0, 0, 0}, {0, 0, 1}, 20, LayerMask::Of(child.layer()));
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->distance, 9.0f, 1e-4f);
}

TEST_F(QueryTest, RayOnAMeshColliderGivesTheTextureCoordinateOfTheHitPoint) {
    // A quad facing -Z, stretched to 4 x 2 and standing at z = 12: u runs along +X, v along +Y.
    SceneObject& screen = Make("screen");
    screen.SetLayer(kTarget);
    screen.transform().SetLocalPosition({0, 1, 12});
    screen.transform().SetLocalScale({4, 2, 1});
    screen.AddComponent<MeshCollider>().mesh = std::make_shared<const MeshData>(MakePrimitive("quad"));
    // The same quad turned to face up, lying at y = -3: u along +X, v along +Z.
    SceneObject& floor = Make("floor");
    floor.SetLayer(kTarget);
    floor.transform().SetLocalPosition({0, -3, 20});
    floor.transform().SetLocalEulerAngles({90, 0, 0});
    floor.transform().SetLocalScale({4, 4, 1});
    floor.AddComponent<MeshCollider>().mesh = std::make_shared<const MeshData>(MakePrimitive("quad"));

    struct Case {
        Vec3 origin, direction;
        Vec2 uv;
        Vec3 normal;
    };
    const Case cases[] = {
        {{0, 1, 10}, {0, 0, 1}, {0.5f, 0.5f}, {0, 0, -1}},
        {{1, 1.5f, 10}, {0, 0, 1}, {0.75f, 0.75f}, {0, 0, -1}},
        {{-1.9f, 0.1f, 10}, {0, 0, 1}, {0.025f, 0.05f}, {0, 0, -1}},
        {{1.5f, 0, 20.5f}, {0, -1, 0}, {0.875f, 0.625f}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ray from " << c.origin.x << ", " << c.origin.y << ", " << c.origin.z);
        const auto hit = Physics::Raycast(c.origin, c.direction, 10, LayerMask::Of(kTarget));
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->textureCoord.x, c.uv.x, 1e-4f);
        EXPECT_NEAR(hit->textureCoord.y, c.uv.y, 1e-4f);
        EXPECT_NEAR(glm::dot(hit->normal, c.normal), 1.0f, 1e-4f);
    }
    // Triangles are one-sided: from behind, the quad is not there.
    EXPECT_FALSE(Physics::Raycast({0, 1, 14}, {0, 0, -1}, 10, LayerMask::Of(kTarget)));
}

/// Levels name their meshes; use the renderer's "meshes" category, or a stand-in where this
/// build has none.
void EnsureMeshAssets(Scene& scene) {
    const char* probe = R"({"format": "runner-level/1", "assets": {"meshes": {"p": {"primitive": "plane"}}}})";
    try {
        Level::Load(LevelSource::Embedded("probe.json", probe), scene);
    } catch (const LevelError& e) {
        if (std::string(e.what()).find("unknown asset category") == std::string::npos) throw;
        Level::RegisterAssetCategory("meshes", [](const Json& def, const std::filesystem::path&, ReadContext&) {
            auto asset = std::make_shared<MeshAsset>();
            asset->data = std::make_shared<const MeshData>(MakePrimitive(def.value("primitive", "")));
            return std::shared_ptr<void>(asset);
        });
    }
}

TEST_F(QueryTest, LevelFilesGiveCollidersTheirFieldsAndMeshes) {
    EnsureMeshAssets(scene);
    scene.Clear();
    LoadLevel(R"({
      "format": "runner-level/1",
      "layers": ["Default", "Player", "Skin"],
      "assets": {"meshes": {"skin": {"primitive": "plane"}}},
      "scene": [
        {"name": "Skin", "layer": "Skin", "position": [0, 0, 0], "scale": [10, 1, 10],
         "components": [{"type": "MeshCollider", "mesh": "skin"}]},
        {"name": "Avatar", "layer": "Player", "position": [0, 0, 30],
         "components": [{"type": "CapsuleCollider", "radius": 0.25, "height": 3, "direction": "Z",
                         "center": [0, 1, 0], "isTrigger": true}]},
        {"name": "Off", "layer": "Player", "position": [0, 1, 20],
         "components": [{"type": "BoxCollider", "size": [2, 2, 2], "enabled": false}]}
      ]})");
    const auto skin = Physics::Raycast({2, 3, -1}, {0, -1, 0}, 5, LayerMask::Of(Layers::NameToLayer("Skin")));
    ASSERT_TRUE(skin);
    EXPECT_NEAR(skin->textureCoord.x, 0.7f, 1e-4f);
    EXPECT_NEAR(skin->textureCoord.y, 0.4f, 1e-4f);

    // The capsule runs along Z, 3 long, lifted by its centre; the disabled box is not there.
    const auto avatar = Physics::Raycast({0, 1, 0}, {0, 0, 1}, 50, LayerMask::Of(Layers::NameToLayer("Player")));
    ASSERT_TRUE(avatar);
    EXPECT_EQ(NameOf(avatar->collider), "Avatar");
    EXPECT_NEAR(avatar->distance, 28.5f, 1e-4f);

    const Json dumped = DescriptionOf(*scene.Find("Skin")->GetComponent<MeshCollider>())
                            ->Dump(*scene.Find("Skin")->GetComponent<MeshCollider>());
    EXPECT_EQ(dumped["mesh"], "skin");
}

TEST_F(QueryTest, CapsuleDirectionReadsByNameOrByAxisNumberAndDumpsItsName) {
    for (const char* direction : {R"("Z")", "2"}) {
        SCOPED_TRACE(direction);
        scene.Clear();
        LoadLevel(std::string(R"({"format": "runner-level/1", "scene": [{"name": "C", "components": [)") +
                  R"({"type": "CapsuleCollider", "radius": 0.5, "height": 4, "direction": )" + direction + "}]}]}");
        const auto* capsule = scene.Find("C")->GetComponent<CapsuleCollider>();
        EXPECT_EQ(capsule->direction, CapsuleCollider::Z);
        EXPECT_EQ(DescriptionOf(*capsule)->Dump(*capsule)["direction"], "Z");
        const auto hit = Physics::Raycast({0, 0, -10}, {0, 0, 1}, 20, LayerMask::All());
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->distance, 8.0f, 1e-4f) << "the capsule's length lies along Z";
    }
}

TEST_F(QueryTest, BadColliderDataIsALevelErrorAtItsPlace) {
    EnsureMeshAssets(scene);
    struct Case {
        const char* component;
        const char* message;
    };
    const Case cases[] = {
        {R"({"type": "CapsuleCollider", "direction": 3})",
         "bad.json: /scene/0/components/0/direction: expected one of \"X\", \"Y\", \"Z\", got 3"},
        {R"({"type": "CapsuleCollider", "direction": "W"})",
         "bad.json: /scene/0/components/0/direction: expected one of \"X\", \"Y\", \"Z\", got \"W\""},
        {R"({"type": "MeshCollider", "mesh": "nope"})",
         "bad.json: /scene/0/components/0/mesh: expected a mesh name from /assets/meshes, or null, got \"nope\""},
        {R"({"type": "BoxCollider", "size": 2})", "bad.json: /scene/0/components/0/size: expected [x, y, z], got 2"},
        {R"({"type": "SphereCollider", "isTrigger": "yes"})",
         "bad.json: /scene/0/components/0/isTrigger: expected true or false, got \"yes\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        scene.Clear();
        const std::string level =
            std::string(R"({"format": "runner-level/1", "scene": [{"name": "o", "components": [)") + c.component +
            "]}]}";
        try {
            LoadLevel(level, "bad.json");
            ADD_FAILURE() << "loaded";
        } catch (const LevelError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(Physics::GetStats().colliders, 0u);
    }
}

}  // namespace
