// A practice target stops bullets, and only bullets: what decides is the "Bullet" tag together
// with a Bullet component, never one of them alone.
#include <gtest/gtest.h>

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
      "components": [{ "type": "SphereCollider", "radius": 0.2 }] }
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
