// The game's time scale and camera shakes: slowed game time beside the real frame step, and a
// shake that moves the view, never the camera's object, and dies out in real time.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "support/SceneFixture.h"

namespace {
using namespace engine;

class CameraShakeTest : public testing_support::SceneFixture {
protected:
    CameraShakeTest() {
        SceneObject& o = Make("Cam");
        o.transform().SetPosition(Vec3(1, 2, 3));
        cam = &o.AddComponent<Camera>();
        Step();
        still = cam->ViewMatrix();
    }
    ~CameraShakeTest() override { Time::SetTimeScale(1.0f); }
    Camera* cam = nullptr;
    Mat4 still{1.0f};
};

TEST_F(CameraShakeTest, TheTimeScaleSlowsGameTimeButNotTheRealStep) {
    Time::SetTimeScale(0.3f);
    const float before = Time::Elapsed();
    Step();
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.3f * dt);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), dt);
    EXPECT_NEAR(Time::Elapsed() - before, 0.3f * dt, 1e-6f);
    Time::SetTimeScale(2.0f);
    EXPECT_EQ(Time::TimeScale(), 1.0f) << "game time never runs ahead of the frame";
    Time::SetTimeScale(0.5f);
    Time::MarkLevelLoaded();
    EXPECT_EQ(Time::TimeScale(), 1.0f) << "a fresh level starts at full speed";
}

TEST_F(CameraShakeTest, AShakeMovesTheViewOnlyAndDiesOutInRealTime) {
    cam->Shake(0.5f, 0.4f);
    Step();
    EXPECT_NE(cam->ViewMatrix(), still);
    EXPECT_EQ(cam->transform().position(), Vec3(1, 2, 3)) << "whatever follows the camera sees it still";
    EXPECT_LE(glm::length(cam->ShakeOffset()), 0.5f * 1.23f);

    // A weaker shake does not cut a stronger one short; a slowed game does not stretch it.
    cam->Shake(0.05f, 5.0f);
    EXPECT_EQ(cam->shakeSeconds, 0.4f);
    Time::SetTimeScale(0.3f);
    Step(int(0.4f / dt) + 1);
    EXPECT_EQ(cam->ShakeOffset(), Vec3(0.0f));
    EXPECT_EQ(cam->ViewMatrix(), still);
}
}  // namespace
