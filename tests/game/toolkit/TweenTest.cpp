#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Screen.h"
#include "engine/render/MeshRenderer.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/toolkit/ExtensionMethod.h"
#include "support/ExpectNear.h"
#include "support/TweenFixture.h"

using namespace engine;
using game::ExtensionMethod;

using testing_support::ExpectNear;

namespace {
class TweenTest : public testing_support::TweenFixture {
public:
    TweenTest() {
        Step();  // tweens read the frame delta from their very first step
    }
};
}  // namespace

TEST_F(TweenTest, EndActionComesOneWaitAfterLerpReachesOne) {
    // speed 2 at 30 fps: lerp reaches 1 on the 15th step; the first step runs inside the start
    // call, so the 15th step is in frame 14 and the end action one wait later, in frame 15.
    struct Case {
        const char* name;
        std::function<Routine(TweenTest&)> make;
    };
    const Case cases[] = {
        {"MoveObject",
         [](TweenTest& t) {
             return ExtensionMethod::MoveObject(&t.target.transform(), {0, 0, 5}, Quat(1, 0, 0, 0), 2.0f, true,
                                                &t.linear, false);
         }},
        {"Roll",
         [](TweenTest& t) {
             return ExtensionMethod::Roll(&t.target.transform(), Quat(1, 0, 0, 0), {0, 1, 0}, 2.0f, &t.linear, true,
                                          true);
         }},
        {"BlewUpScale",
         [](TweenTest& t) { return ExtensionMethod::BlewUpScale(&t.target.transform(), Vec3(1), 0.3f, 2.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner->StartRoutine(c.make(*this));
        EXPECT_EQ(RunToEnd(), 15);
    }
}

TEST_F(TweenTest, ABigFrameDeltaCarriesLerpPastOne) {
    dt = 0.3f;
    Step();
    // speed 3: the first step takes lerp to 0.9, the second to 1.8.
    const Curve overshoot({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}});
    Transform& t = target.transform();

    owner->StartRoutine(ExtensionMethod::PopObj(&t, &overshoot, 3.0f, 0.0f, 0.0f, true, false));
    Step();  // the start wait
    Step();  // lerp 0.9
    Step();  // lerp 1.8: the curve past 1 is used as it stands
    EXPECT_NEAR(t.localScale().x, overshoot.Evaluate(1.8f), 1e-5f);

    t.SetLocalScale(Vec3(1));
    owner->StartRoutine(ExtensionMethod::BlewUpScale(&t, Vec3(1), 0.5f, 3.0f));
    Step();  // lerp clamped to exactly 1: sin(pi) = 0, back at the base
    ExpectNear(t.localScale(), Vec3(1));

    owner->StartRoutine(
        ExtensionMethod::MoveObject(&t, {0, 0, 10}, FromEuler({0, 90, 0}), 3.0f, true, &overshoot, false));
    Step();  // lerp 1.8: curve 1.8 clamped to 1, rotation at its end
    ExpectNear(t.position(), {0, 0, 10});
    EXPECT_NEAR(Angle(t.rotation(), FromEuler({0, 90, 0})), 0.0f, 0.01f);
}

TEST_F(TweenTest, MoveObjectTurnsOnTimeNotOnTheCurveAndEndsAsAsked) {
    const Curve lingering({{0, 0, 0, 0}, {0.99f, 0, 0, 0}, {1, 1, 0, 0}});
    Transform& t = target.transform();
    owner->StartRoutine(
        ExtensionMethod::MoveObject(&t, {4, 0, 0}, FromEuler({0, 90, 0}), 1.0f, false, &lingering, true));
    Step(14);  // lerp 0.5
    ExpectNear(t.position(), Vec3(0));
    EXPECT_NEAR(Angle(t.rotation(), Quat(1, 0, 0, 0)), 45.0f, 0.5f);
    Ref<SceneObject> ref = &target;
    RunToEnd();
    EXPECT_FALSE(ref) << "destroy: true";
}

TEST_F(TweenTest, RollTurnsByEulerAnglesPerAxisAndEndsWhereItStarted) {
    Transform& t = target.transform();
    const Quat half = FromEuler({0, 180, 0});
    owner->StartRoutine(ExtensionMethod::Roll(&t, half, {0, 1, 0}, 2.0f, &linear, true, true));
    Step(7);  // lerp 0.5333: 192 degrees of the turn done, 168 from where it started
    EXPECT_NEAR(Angle(t.localRotation(), half), 168.0f, 0.1f);
    RunToEnd();
    EXPECT_NEAR(Angle(t.localRotation(), half), 0.0f, 0.05f);

    // Two axes: Euler angles on each, not a turn about the (1, 1, 0) vector.
    const Curve quarter = Curve::Linear(0, 0.25f);
    owner->StartRoutine(ExtensionMethod::Roll(&t, Quat(1, 0, 0, 0), {1, 1, 0}, 2.0f, &quarter, false, true));
    RunToEnd();
    EXPECT_NEAR(Angle(t.localRotation(), FromEuler({90, 90, 0})), 0.0f, 0.05f);
    EXPECT_FALSE(target.activeSelf());
}

TEST_F(TweenTest, PopObjWaitsOnceThenRestoresItsScaleWhenHiding) {
    Transform& t = target.transform();
    t.SetLocalScale(Vec3(2));
    target.SetActive(false);
    owner->StartRoutine(ExtensionMethod::PopObj(&t, &linear, 2.0f, 0.0f, 0.0f, false, false));
    EXPECT_FALSE(target.activeSelf()) << "startWaitTime 0 still waits a frame";
    Step();
    EXPECT_TRUE(target.activeSelf());
    // Resumed from the start wait mid-frame, its first scale step's end-of-frame wait falls in the
    // same frame: two steps of 2/30 by the frame's end.
    EXPECT_NEAR(t.localScale().x, 2.0f * 2.0f * 2.0f / 30.0f, 1e-4f);
    RunToEnd();
    EXPECT_FALSE(target.activeSelf());
    ExpectNear(t.localScale(), Vec3(2));

    // dontReset keeps the last scale written: half of the start for a curve that ends at 0.5.
    const Curve toHalf = Curve::Linear(0, 0.5f);
    owner->StartRoutine(ExtensionMethod::PopObj(&t, &toHalf, 2.0f, 0.0f, 0.0f, false, true));
    RunToEnd();
    EXPECT_NEAR(t.localScale().x, 1.0f, 1e-3f);
}

TEST_F(TweenTest, OverlappingPulsesNeverBuildUp) {
    Transform& t = target.transform();
    owner->StartRoutine(ExtensionMethod::BlewUpScale(&t, Vec3(1), 0.3f, 4.0f));
    Step(3);
    owner->StartRoutine(ExtensionMethod::BlewUpScale(&t, Vec3(1), 0.3f, 4.0f));
    for (int i = 0; i < 12; ++i) {
        Step();
        EXPECT_LE(t.localScale().x, 1.3f + 1e-5f);
    }
    ExpectNear(t.localScale(), Vec3(1));
}

TEST_F(TweenTest, StoppedOrOrphanedTweensLeaveTheLastValue) {
    Transform& t = target.transform();
    // speed 0 never ends and keeps writing the value for lerp 0.
    owner->StartRoutine(ExtensionMethod::MoveObject(&t, {9, 0, 0}, Quat(1, 0, 0, 0), 0.0f, true, &linear, false));
    Step(30);
    EXPECT_TRUE(Running());
    ExpectNear(t.position(), Vec3(0));

    // The owner going inactive stops it where it is: no end action.
    ownerObject.SetActive(false);
    ownerObject.SetActive(true);
    EXPECT_FALSE(Running());
    owner->StartRoutine(ExtensionMethod::MoveObject(&t, {9, 0, 0}, Quat(1, 0, 0, 0), 2.0f, false, &linear, false));
    Step(5);
    const Vec3 mid = t.position();
    ownerObject.SetActive(false);
    Step(30);
    ExpectNear(t.position(), mid);
    EXPECT_TRUE(target.activeSelf());

    // A destroyed target ends the pulse quietly.
    ownerObject.SetActive(true);
    owner->StartRoutine(ExtensionMethod::BlewUpScale(&t, Vec3(1), 0.3f, 2.0f));
    Scene::Destroy(target);
    Step(2);
    EXPECT_FALSE(Running());
}

TEST_F(TweenTest, FlashAndInterfaceTweensEndAsTheirFlagsSay) {
    // The flash rises to maxFlash at mid-time on the renderer's own material and falls back.
    MeshRenderer& mr = target.AddComponent<MeshRenderer>();
    auto shared = std::make_shared<Material>("gate");
    mr.SetSharedMaterial(0, shared);
    owner->StartRoutine(ExtensionMethod::BlinKFlash(&target.transform(), 2.0f, 0.4f));
    float peak = 0.0f;
    while (Running()) {
        peak = std::max(peak, mr.GetFloat("_Flash"));
        Step();
    }
    EXPECT_NEAR(peak, 0.4f, 0.01f);
    EXPECT_NEAR(mr.GetFloat("_Flash"), 0.0f, 1e-5f);
    EXPECT_EQ(shared->GetFloat("_Flash"), 0.0f) << "the shared material never flashes";
    EXPECT_NE(mr.sharedMaterial(0), shared);

    // A falling curve with visible false fades the group out and hides it.
    SceneObject& panel = Make("panel");
    CanvasGroup& group = panel.AddComponent<CanvasGroup>();
    panel.SetActive(false);
    const Curve fall = Curve::Linear(1, 0);
    owner->StartRoutine(ExtensionMethod::OpenCanvasGroup(&group, 2.0f, false, &fall));
    EXPECT_TRUE(panel.activeSelf()) << "activated at the start";
    RunToEnd();
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_NEAR(group.alpha, 0.0f, 1e-5f);

    // The anchored position moves in x and y only and snaps to the target at the end.
    SceneObject& icon = Make("icon");
    RectTransform& rect = icon.AddComponent<RectTransform>();
    rect.anchoredPosition = {10, 20};
    owner->StartRoutine(ExtensionMethod::MoveAnchorPos(&rect, {110, 220, 99}, 2.0f, false, &linear));
    Step(7);
    EXPECT_GT(rect.anchoredPosition.x, 10.0f);
    EXPECT_LT(rect.anchoredPosition.x, 110.0f);
    RunToEnd();
    EXPECT_EQ(rect.anchoredPosition, Vec2(110, 220));
    EXPECT_FALSE(icon.activeSelf());
}

TEST(ScaledScreenPos, BlendsWidthAndHeightRatiosClampingTheMatch) {
    Screen::SetSize(540, 960);
    struct Case {
        float match;
        Vec2 expected;
    };
    // Reference 1080x1920 is exactly twice the screen either way; 1080x1080 separates the ratios.
    const Case cases[] = {{0.0f, {200, 400}},
                          {1.0f, {112.5f, 225}},
                          {0.5f, {156.25f, 312.5f}},
                          {-3.0f, {200, 400}},
                          {7.0f, {112.5f, 225}}};
    for (const Case& c : cases) {
        const Vec2 r = ExtensionMethod::ScaledScreenPos({100, 200, 55}, {1080, 1080}, c.match);
        EXPECT_NEAR(r.x, c.expected.x, 1e-3f) << c.match;
        EXPECT_NEAR(r.y, c.expected.y, 1e-3f) << c.match;
    }
}
