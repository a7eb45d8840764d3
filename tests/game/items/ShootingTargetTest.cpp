// A practice target stops bullets, and only bullets: what decides is the "Bullet" tag together
// with a Bullet component, never one of them alone. The avatar knocks it over instead of
// running through it, and a target reused from a pool stands again.
#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/scene/Scene.h"
#include "game/items/ShootingTarget.h"
#include "support/GameFixture.h"

using namespace engine;

namespace {

const char* const kTargetLevel = R"({
  "format": "runner-level/1",
  "assets": {
    "meshes": { "box": { "primitive": "box" } },
    "materials": { "target": { "shader": "lit", "color": [1, 1, 1, 1], "floats": { "_Flash": 0 } } }
  },
  "scene": [
    { "name": "Target", "position": [0, 0, 5],
      "components": [{ "type": "ShootingTarget" }, { "type": "BoxCollider", "size": [1, 1, 1], "isTrigger": true },
                     { "type": "MeshRenderer", "mesh": "box", "materials": ["target"] }] },
    { "name": "Shot", "tag": "Bullet",
      "components": [{ "type": "Bullet" }, { "type": "SphereCollider", "radius": 0.2, "isTrigger": true }] },
    { "name": "Stray", "position": [2, 0, 0],
      "components": [{ "type": "Bullet" }, { "type": "SphereCollider", "radius": 0.2, "isTrigger": true }] },
    { "name": "TaggedOnly", "tag": "Bullet", "position": [-2, 0, 0],
      "components": [{ "type": "SphereCollider", "radius": 0.2 }] },
    { "name": "Player", "tag": "Player", "position": [-4, 0, 0],
      "components": [{ "type": "CapsuleCollider", "radius": 0.35, "height": 1.8 }] }
  ]
})";

class ShootingTargetTest : public testing_support::GameFixture {};

}  // namespace

TEST_F(ShootingTargetTest, OnlyATaggedBulletIsStoppedAndCounted) {
    struct Case {
        const char* object;
        int hits;
        bool stopped;  // deactivated, back to its pool
    };
    const Case cases[] = {
        {"Shot", 1, true},
        {"Stray", 0, false},       // a Bullet component without the tag
        {"TaggedOnly", 0, false},  // the tag without a Bullet component
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        scene.Clear();
        LoadLevel(kTargetLevel);
        Step();
        auto* target = scene.Find("Target")->GetComponent<game::ShootingTarget>();
        SceneObject& entering = *scene.Find(c.object);
        entering.transform().SetPosition({0, 0, 5});
        Step();
        EXPECT_EQ(target->hits, c.hits);
        EXPECT_EQ(entering.activeSelf(), !c.stopped);
    }
}

TEST_F(ShootingTargetTest, TheAvatarKnocksItAsideAndAReusedTargetStandsAgain) {
    LoadLevel(kTargetLevel);
    Step();
    SceneObject& targetObject = *scene.Find("Target");
    auto* target = targetObject.GetComponent<game::ShootingTarget>();
    auto* collider = targetObject.GetComponent<Collider>();
    // Brushing it from its left side: it falls over to the right, about its bottom right edge.
    scene.Find("Player")->transform().SetPosition({-0.6f, -0.5f, 5});
    Step();
    ASSERT_TRUE(target->knocked);
    EXPECT_FALSE(collider->enabled()) << "the avatar's aim and bullets pass over a fallen target";
    Step(30);
    const Vec3 up = targetObject.transform().rotation() * Vec3(0, 1, 0);
    EXPECT_NEAR(up.x, 1.0f, 1e-4f);
    EXPECT_NEAR(up.y, 0.0f, 1e-4f);
    EXPECT_NEAR(targetObject.transform().position().x, 1.0f, 1e-4f);  // edge at x 0.5, half height 0.5
    EXPECT_NEAR(targetObject.transform().position().y, 0.0f, 1e-4f);

    // A bullet where the target stood is not stopped.
    SceneObject& shot = *scene.Find("Shot");
    shot.transform().SetPosition({0, 0, 5});
    Step();
    EXPECT_EQ(target->hits, 0);
    EXPECT_TRUE(shot.activeSelf());
    shot.transform().SetPosition({0, 0, -5});

    // Back from a pool: standing where it stood, stopping bullets again.
    scene.Find("Player")->transform().SetPosition({-4, 0, 0});
    targetObject.SetActive(false);
    Step();
    targetObject.SetActive(true);
    Step();
    EXPECT_FALSE(target->knocked);
    EXPECT_TRUE(collider->enabled());
    EXPECT_NEAR(targetObject.transform().position().x, 0.0f, 1e-5f);
    EXPECT_NEAR((targetObject.transform().rotation() * Vec3(0, 1, 0)).y, 1.0f, 1e-5f);
    shot.transform().SetPosition({0, 0, 5});
    Step();
    EXPECT_EQ(target->hits, 1);
    EXPECT_FALSE(shot.activeSelf());
}
