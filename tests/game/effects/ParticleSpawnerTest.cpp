/*
 * Runs a small inline level whose spawner has two entries of the same type, and checks how
 * finished effects are reused. Each test asks the shared spawner for an effect, advances frames
 * with Step, and then looks at the clones under the folders of "Effects". A clone goes back to its
 * entry's queue only once it has finished playing, so the number of frames between spawns decides
 * whether the next one reuses or clones.
 */
#include <gtest/gtest.h>

#include "engine/anim/ParticleEffect.h"
#include "engine/core/Log.h"
#include "game/effects/AutoDestructParticle.h"
#include "game/effects/ParticleSpawner.h"
#include "support/GameFixture.h"

using namespace engine;
using game::ParticleSpawner;
using game::ParticleTypes;

namespace {
// Effects emit for 0.1 s and their particles live 0.1 s: a played effect is done in about 0.2 s.
const char* kLevel = R"({
  "format": "runner-level/1",
  "templates": [
    { "name": "Hit", "components": [{ "type": "ParticleEffect", "duration": 0.1, "startLifetime": 0.1,
                                      "rateOverTime": 50, "emissionRateMultiplier": 10, "playOnAwake": false }] },
    { "name": "Other", "components": [{ "type": "ParticleEffect", "duration": 0.1, "startLifetime": 0.1 }] }
  ],
  "scene": [
    { "name": "Effects" },
    { "name": "Spawner", "components": [{ "type": "ParticleSpawner", "parContainer": [
        { "parType": "ShootFX", "parFX": { "ref": "template:Hit" }, "mainContainer": { "ref": "/Effects" } },
        { "parType": "ShootFX", "parFX": { "ref": "template:Other" }, "mainContainer": { "ref": "/Effects" } }
    ] }] }
  ]
})";

class ParticleSpawnerTest : public testing_support::GameFixture {
protected:
    // The level must be loaded before the instance is read, because the spawner is a component of
    // that level. The raw pointer is good only while the level stays loaded.
    ParticleSpawnerTest() {
        LoadLevel(kLevel);
        spawner = ParticleSpawner::instance.Get();
    }
    // Folder i belongs to entry i of parContainer; the default 0 is the entry that serves ShootFX.
    Transform& Folder(int i = 0) { return scene.Find("Effects")->transform().GetChild(i); }
    ParticleEffect* Clone(int i) { return Folder().GetChild(i).gameObject().GetComponent<ParticleEffect>(); }
    ParticleSpawner* spawner = nullptr;
};
}  // namespace

TEST_F(ParticleSpawnerTest, MakesAFolderPerEntryNamedAfterItsType) {
    ASSERT_NE(spawner, nullptr);
    ASSERT_EQ(scene.Find("Effects")->transform().childCount(), 2);
    EXPECT_EQ(Folder(0).gameObject().name(), "ShootFX");
    EXPECT_EQ(Folder(1).gameObject().name(), "ShootFX");
    EXPECT_EQ(spawner->parContainer[0].particleParent.Get(), &Folder(0));
}

TEST_F(ParticleSpawnerTest, ReusesFinishedEffectsFirstInFirstOut) {
    Step();
    spawner->SpawnFX(ParticleTypes::ShootFX, {1, 2, 3});
    ASSERT_EQ(Folder().childCount(), 1) << "the first spawn clones";
    ParticleEffect* first = Clone(0);
    EXPECT_EQ(first->transform().position(), Vec3(1, 2, 3));
    EXPECT_FALSE(first->IsPlaying()) << "starts on its next frame, not in the spawn's";
    ASSERT_NE(first->gameObject().GetComponent<game::AutoDestructParticle>(), nullptr);
    Step();
    EXPECT_TRUE(first->IsPlaying());

    // A second spawn while the first plays clones again; the entry of the same type listed
    // second is never used.
    spawner->SpawnFX(ParticleTypes::ShootFX, {0, 0, 0});
    ASSERT_EQ(Folder().childCount(), 2);
    EXPECT_EQ(Folder(1).childCount(), 0);
    ParticleEffect* second = Clone(1);
    // 20 frames of 1/30 s are about 0.67 s, well beyond the 0.2 s an effect needs, so both clones
    // are back in the queue.
    Step(20);
    EXPECT_FALSE(first->gameObject().activeSelf());
    ASSERT_EQ(spawner->parContainer[0].collectionFX.size(), 2u);
    EXPECT_EQ(spawner->parContainer[0].collectionFX[0].Get(), first);

    // Two clones wait and three spawns come in one frame. The distinct x values tell which clone
    // served which call: 5 goes to the first, 6 to the second, and 7 needs a new one.
    spawner->SpawnFX(ParticleTypes::ShootFX, {5, 0, 0});
    spawner->SpawnFX(ParticleTypes::ShootFX, {6, 0, 0});
    spawner->SpawnFX(ParticleTypes::ShootFX, {7, 0, 0});
    EXPECT_EQ(first->transform().position().x, 5.0f);
    EXPECT_EQ(second->transform().position().x, 6.0f);
    EXPECT_EQ(Folder().childCount(), 3) << "only the third found the pool empty";
}

TEST_F(ParticleSpawnerTest, ACountScalesTheTemplatesEmissionAndStaysOnTheClone) {
    Step();
    spawner->SpawnFX(ParticleTypes::ShootFX, {0, 0, 0}, 3);
    ParticleEffect* effect = Clone(0);
    // The template's multiplier of 10 times the count of 3.
    EXPECT_EQ(effect->EmissionRateMultiplier(), 30.0f);
    Step(20);
    // A spawn without a count leaves the multiplier alone, so the reused clone still has 30 and
    // does not go back to the template's 10.
    spawner->SpawnFX(ParticleTypes::ShootFX, {0, 0, 0});
    EXPECT_EQ(Clone(0), effect);
    EXPECT_EQ(effect->EmissionRateMultiplier(), 30.0f);
}

TEST_F(ParticleSpawnerTest, AnUnservedTypeLogsItsLineAndChangesNothing) {
    // Clearing first keeps lines logged during loading out of the count below.
    Log::Clear();
    spawner->SpawnFX(ParticleTypes::ShineFX, {0, 0, 0});
    ASSERT_EQ(Log::Lines().size(), 1u);
    EXPECT_EQ(Log::Lines()[0].level, Log::Level::Error);
    EXPECT_EQ(Log::Lines()[0].text, "Particle not initialized in inspector");
    EXPECT_EQ(Folder().childCount(), 0);
}
