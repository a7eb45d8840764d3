/*
 * Checks a ParticleEffect's emission, lifetimes, capacity and spray shapes, and the billboards it
 * submits, in frames of 1/30 s. One effect comes from level data; the others are built by
 * Effect(), which gives particles a life of 10 s, longer than these tests run, so that the count
 * shows how many were emitted. The cases set fields, call Play, step, and then read the count or
 * the render queue.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/ParticleEffect.h"
#include "engine/render/RenderQueue.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

class ParticleEffectTest : public testing_support::SceneFixture {
protected:
    // The render queue is static and outlives the fixture, so billboards left in it would reach
    // the next test.
    ~ParticleEffectTest() override { RenderQueue::Clear(); }

    // An effect built in code, stopped and emptied so each case sets its own fields before Play.
    ParticleEffect& Effect(const char* name = "FX") {
        ParticleEffect& fx = Make(name).AddComponent<ParticleEffect>();
        fx.Stop();
        fx.Clear();
        fx.startLifetime = {10.0f, 10.0f};
        fx.rateOverTime = 0.0f;
        return fx;
    }
    // Refills the queue with this effect alone and leaves it filled, so the caller can read the
    // billboards themselves after the count.
    size_t Billboards(const ParticleEffect& fx) {
        RenderQueue::Clear();
        fx.Submit();
        return RenderQueue::Billboards().size();
    }
};

TEST_F(ParticleEffectTest, NonLoopingEffectPlaysUntilDurationPlusItsLongestLifetime) {
    LoadLevel(R"({"format": "runner-level/1", "scene": [{"name": "Hit", "components": [
        {"type": "ParticleEffect", "duration": 0.5, "looping": false, "playOnAwake": false,
         "startLifetime": [0.2, 0.3], "startSpeed": [1, 3], "startColor": [[1, 1, 0, 1], [1, 0.5, 0, 1]],
         "rateOverTime": 30, "bursts": [{"time": 0, "count": 4}], "shape": "Sphere", "radius": 0.1,
         "blend": "Additive", "maxParticles": 64}]}]})");
    ParticleEffect& fx = *scene.Find("Hit")->GetComponent<ParticleEffect>();
    Step();
    EXPECT_FALSE(fx.IsPlaying()) << "playOnAwake false: waits for Play";
    fx.Play();
    EXPECT_TRUE(fx.IsPlaying());
    Step(16);
    EXPECT_FALSE(fx.IsEmitting()) << "emission ends with the duration";
    EXPECT_GT(fx.ParticleCount(), 0);
    Step(3);  // 0.63 s: the last particles, at least 0.2 s old by 0.7 s, still live
    EXPECT_TRUE(fx.IsPlaying());
    Step(7);  // 0.87 s: past 0.5 + 0.3
    EXPECT_FALSE(fx.IsPlaying());
    EXPECT_EQ(fx.ParticleCount(), 0);
}

TEST_F(ParticleEffectTest, ABurstAtTheEndOfAOneShotEffectStillFires) {
    ParticleEffect& fx = Effect();
    fx.duration = 0.2f;
    // The burst falls exactly on the duration, so emission must not end before a burst at that
    // very time is handled.
    fx.bursts = {{0.2f, 5}};
    fx.Play();
    Step(10);
    EXPECT_FALSE(fx.IsEmitting());
    EXPECT_EQ(fx.ParticleCount(), 5);
}

TEST_F(ParticleEffectTest, EmissionRateMultiplierScalesTheRateButNotBursts) {
    struct Case {
        const char* what;
        float rate, multiplier;
        int burst;
        float duration;
        bool looping;
        int frames;
        int expected;
    };
    // With cycles of 0.2 s, 29 frames (0.967 s) hold those starting at 0, 0.2, 0.4, 0.6 and 0.8 s:
    // 5 * 3 = 15. A 30th frame would reach 1 s, where a sixth begins.
    const Case cases[] = {
        {"rate alone", 10, 1, 0, 1, true, 30, 10},
        {"rate times 3", 10, 3, 0, 1, true, 30, 30},
        {"multiplier 0 silences the rate", 10, 0, 0, 1, true, 30, 0},
        {"bursts each cycle, unscaled", 0, 2, 3, 0.2f, true, 29, 15},
        {"one burst without looping", 0, 2, 3, 0.2f, false, 29, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleEffect& fx = Effect(c.what);
        fx.rateOverTime = c.rate;
        fx.SetEmissionRateMultiplier(c.multiplier);
        if (c.burst) fx.bursts = {{0.0f, c.burst}};
        fx.duration = c.duration;
        fx.looping = c.looping;
        fx.maxParticles = 1000;
        fx.Play();
        Step(c.frames);
        EXPECT_NEAR(fx.ParticleCount(), c.expected, 1);
        scene.Clear();
    }
}

TEST_F(ParticleEffectTest, PoolHoldsAtMostItsCapacityAndSubmitsOneBillboardEach) {
    ParticleEffect& fx = Effect();
    fx.maxParticles = 5;
    fx.bursts = {{0.0f, 20}};
    fx.blend = ParticleBlend::Additive;
    fx.startSize = {0.5f, 0.5f};
    fx.sizeOverLifetime = Curve::Linear(1.0f, 0.0f);
    fx.Play();
    Step();
    EXPECT_EQ(fx.ParticleCount(), 5) << "emission beyond the pool is dropped";
    Step(3);
    ASSERT_EQ(Billboards(fx), 5u);
    const Billboard& b = RenderQueue::Billboards()[0];
    EXPECT_TRUE(b.additive);
    // Particles have age zero after the frame that emits them, so three more frames give 0.1 s of
    // 10 s: 0.5 * 0.99 = 0.495.
    EXPECT_NEAR(b.size, 0.5f * (1.0f - 3 * dt / 10.0f), 1e-5f) << "shrinks over its life";
    fx.gameObject().SetActive(false);
    fx.gameObject().SetActive(true);
    EXPECT_EQ(fx.ParticleCount(), 0) << "deactivation takes the particles away";
}

TEST_F(ParticleEffectTest, ConeSpraysAlongTheObjectsForwardWithinItsAngle) {
    ParticleEffect& fx = Effect();
    fx.shape = ParticleShape::Cone;
    fx.angle = 20.0f;
    fx.startSpeed = {5.0f, 5.0f};
    fx.maxParticles = 300;
    fx.bursts = {{0.0f, 300}};
    fx.transform().SetPosition({1, 2, 3});
    fx.transform().SetEulerAngles({0, 90, 0});  // forward is +X
    fx.Play();
    Step(2);
    ASSERT_EQ(Billboards(fx), 300u);
    float widest = 0.0f;
    for (const Billboard& b : RenderQueue::Billboards()) {
        const Vec3 d = glm::normalize(b.position - Vec3(1, 2, 3));
        // Forward is +X, so d.x is the cosine of the angle to the axis; rounding can push it past
        // 1, where acos gives NaN.
        widest = std::max(widest, std::acos(std::min(1.0f, d.x)) * kRad2Deg);
    }
    EXPECT_LE(widest, 20.01f);
    EXPECT_GT(widest, 15.0f) << "the spray fills the cone";

    // The cone's particles would otherwise live on and be counted with the sphere's.
    fx.Clear();
    fx.Stop();
    fx.shape = ParticleShape::Sphere;
    fx.Play();
    Step(2);
    int behind = 0;
    // The comma runs Billboards(fx) just to refill the queue, then the loop goes over the queue.
    for (const Billboard& b : (Billboards(fx), RenderQueue::Billboards()))
        if (b.position.x < 1.0f) ++behind;
    // An even spread puts about 150 of the 300 behind, where the cone puts none.
    EXPECT_GT(behind, 100) << "a sphere sprays every way";
}

}  // namespace
