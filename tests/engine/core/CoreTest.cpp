#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "support/ExpectNear.h"

using namespace engine;

namespace {
using testing_support::ExpectNear;
}  // namespace

TEST(Euler, TurnsZThenXThenYAboutWorldAxes) {
    struct Case {
        Vec3 euler, in, out;
    };
    const Case cases[] = {
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},   // yaw right: forward becomes +X
        {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // pitch down: forward becomes -Y
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},   // roll: right becomes up
        // z first, then x: +X rolls to +Y, then pitching 90 about +X turns +Y into +Z.
        {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
        // x first, then y: +Z pitches to -Y, yaw leaves it there.
        {{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},
        // x, then y: +Y pitches to +Z, then yaw turns +Z into +X.
        {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        ExpectNear(FromEuler(c.euler) * c.in, c.out);
    }
}

TEST(Euler, ToEulerInvertsFromEuler) {
    const Vec3 cases[] = {{10, 20, 30}, {-45, 170, -120}, {80, -30, 5}, {0, 180, 0}, {-89, 0, 45}};
    for (Vec3 e : cases) {
        const Quat q = FromEuler(e);
        const Quat back = FromEuler(ToEuler(q));
        EXPECT_NEAR(Angle(q, back), 0.0f, 0.05f) << e.x << "," << e.y << "," << e.z;
    }
}

TEST(Rotation, RotateTowardsStopsAtTargetAndNeverOvershoots) {
    const Quat from = FromEuler({0, 0, 0});
    const Quat to = FromEuler({0, 90, 0});
    EXPECT_NEAR(Angle(RotateTowards(from, to, 30), from), 30.0f, 0.01f);
    EXPECT_NEAR(Angle(RotateTowards(from, to, 200), to), 0.0f, 0.01f);
    EXPECT_NEAR(Angle(Slerp(from, to, 0.5f), from), 45.0f, 0.01f);
    EXPECT_NEAR(Angle(Slerp(from, to, 3.0f), to), 0.0f, 0.01f);
}

TEST(Curve, EvaluatesHermiteBetweenKeysAndHoldsOutside) {
    // A straight ramp with matching tangents is exact everywhere between its keys.
    const Curve line = Curve::Linear(0, 2);
    // Ease-in-out: flat tangents, so the midpoint is the mean and the quarter point is below linear.
    const Curve ease({{0, 0, 0, 0}, {1, 1, 0, 0}});
    const Curve three({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}});
    struct Case {
        const Curve* curve;
        float t, expected;
    };
    const Case cases[] = {
        {&line, 0.0f, 0.0f}, {&line, 0.25f, 0.5f},     {&line, 1.0f, 2.0f},  {&line, 7.0f, 2.0f},  {&line, -1.0f, 0.0f},
        {&ease, 0.5f, 0.5f}, {&ease, 0.25f, 0.15625f}, {&three, 1.0f, 1.0f}, {&three, 1.5f, 0.5f}, {&three, 2.5f, 0.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.curve->Evaluate(c.t), c.expected, 1e-5f) << "t=" << c.t;
    EXPECT_EQ(Curve().Evaluate(0.5f), 0.0f);
}

TEST(Random, DrawsStayInRangeAndRepeatUnderASeed) {
    Random::Seed(7);
    float first[5];
    for (float& f : first) f = Random::Value();
    for (int i = 0; i < 2000; ++i) {
        const float v = Random::Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        const float r = Random::Range(-2.0f, 3.0f);
        ASSERT_GE(r, -2.0f);
        ASSERT_LE(r, 3.0f);
        const int n = Random::Range(1, 3);
        ASSERT_TRUE(n == 1 || n == 2);
        const Vec2 p = Random::InsideUnitCircle();
        ASSERT_LE(glm::length(p), 1.0f + 1e-6f);
    }
    EXPECT_EQ(Random::Range(5, 5), 5);
    Random::Seed(7);
    for (float f : first) EXPECT_EQ(Random::Value(), f);
}
