/*
 * Runs the toolkit's tween routines on a shared target and checks both the state they end in and
 * the path they take to it. The fixture gives the target a renderer with a material; tests hand a
 * routine to the owner, or start it from a component's update, and then advance frames by a fixed
 * number of steps or with RunToEnd, whose callback samples the target as the frames go by. The
 * expected numbers rest on dt, which two tests change to 1/32. Some tweens take their first step
 * inside the start call, so they need one frame fewer than they have steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextLabel.h"
#include "engine/ui/Image.h"
#include "game/toolkit/ExtensionMethod.h"
#include "support/ExpectNear.h"
#include "support/TweenFixture.h"

using namespace engine;
using game::ExtensionMethod;

using testing_support::ExpectNear;

namespace {
class FurtherTweenTest : public testing_support::TweenFixture {
public:
    FurtherTweenTest() {
        renderer = &target.AddComponent<MeshRenderer>();
        // The flash, emission and tint tweens are judged by material values read back through this
        // renderer, so slot 0 gets its material before any of them starts.
        renderer->SetSharedMaterial(0, std::make_shared<Material>("m"));
        Step();
    }
    /// A curve node at `pos` with handles at `in` (child 0) and `out` (child 1).
    Transform& Node(const std::string& name, Vec3 pos, Vec3 in, Vec3 out) {
        // The order of creation sets the child index, which is how the curve code tells the
        // handles apart. The node is moved before they exist, since moving it later would carry
        // them along.
        SceneObject& node = Make(name);
        node.transform().SetPosition(pos);
        Make(name + "In", &node).transform().SetPosition(in);
        Make(name + "Out", &node).transform().SetPosition(out);
        return node.transform();
    }

    MeshRenderer* renderer = nullptr;
};
}  // namespace

TEST_F(FurtherTweenTest, EachTweenEndsInItsOwnEndState) {
    Transform& t = target.transform();
    SceneObject& screen = Make("screen");
    Image& img = screen.AddComponent<Image>();
    // A's out handle at 2 and B's in handle at 4 split the 6 units into thirds, so the curve is a
    // straight line along z.
    Transform& a = Node("A", {0, 0, 0}, {0, 0, -1}, {0, 0, 2});
    Transform& b = Node("B", {0, 0, 6}, {0, 0, 4}, {0, 0, 7});
    // An empty setUp is skipped. The routine is built by make after setUp has run, so the tween
    // meets the state that setUp left.
    struct Case {
        const char* name;
        std::function<void(FurtherTweenTest&)> setUp;
        std::function<Routine(FurtherTweenTest&)> make;
        std::function<void(FurtherTweenTest&)> check;
    };
    const Color startCol(0.2f, 0.4f, 0.6f, 0.8f);
    const Case cases[] = {
        {"BlinkFlashModu",
         {},
         [](FurtherTweenTest& f) { return ExtensionMethod::BlinkFlashModu(&f.target.transform(), 2, 0.7f); },
         [](FurtherTweenTest& f) { EXPECT_EQ(f.renderer->GetFloat("_Flash"), 0.0f); }},
        {"MoveObjectOnCurveWithoutRotation",
         [](FurtherTweenTest& f) {
             // A start away from both nodes makes sure that the end position comes from the tween.
             f.target.transform().SetPosition({5, 5, 5});
         },
         [&](FurtherTweenTest& f) {
             return ExtensionMethod::MoveObjectOnCurveWithoutRotation(&f.target.transform(), &a, &b, 0.7f);
         },
         [&](FurtherTweenTest& f) { EXPECT_EQ(f.target.transform().position(), b.position()); }},
        {"MoveObjectOnCurveWithRotation",
         {},
         [&](FurtherTweenTest& f) {
             return ExtensionMethod::MoveObjectOnCurveWithRotation(&f.target.transform(), &a, &b, {0, 1, 0}, 2);
         },
         [&](FurtherTweenTest& f) {
             EXPECT_EQ(f.target.transform().position(), b.position());
             // On a level curve the orientation's up axis points opposite to the up vector passed
             // in, so local y ends as -y.
             ExpectNear(f.target.transform().rotation() * Vec3(0, 1, 0), {0, -1, 0});
         }},
        {"FadeOutScreen",
         [&](FurtherTweenTest&) {
             img.color = {0.1f, 0.2f, 0.3f, 1};
         },
         [&](FurtherTweenTest&) { return ExtensionMethod::FadeOutScreen(&img, 1, 0, 2, false); },
         [&](FurtherTweenTest&) {
             // The fade changes alpha alone, from 1 to 0, while red, green and blue stay as they
             // were set up.
             EXPECT_EQ(img.color, Color(0.1f, 0.2f, 0.3f, 0));
             EXPECT_FALSE(screen.activeSelf());
         }},
        {"ButtonPressed",
         [](FurtherTweenTest& f) {
             f.target.transform().SetLocalPosition({1, 2, 3});
         },
         [](FurtherTweenTest& f) { return ExtensionMethod::ButtonPressed(&f.target.transform(), 0.2f, 2); },
         [](FurtherTweenTest& f) { EXPECT_EQ(f.target.transform().localPosition(), Vec3(1, 2, 3)); }},
        {"BlinkEmission", [](FurtherTweenTest& f) { f.renderer->SetFloat("_Emission", 0.15f); },
         [](FurtherTweenTest& f) { return ExtensionMethod::BlinkEmission(&f.target.transform(), 0.5f, 0.7f); },
         [](FurtherTweenTest& f) { EXPECT_EQ(f.renderer->GetFloat("_Emission"), 0.15f); }},
        {"BlinkTint",
         {},
         [&](FurtherTweenTest& f) { return ExtensionMethod::BlinkTint(&f.target.transform(), startCol, 2); },
         [&](FurtherTweenTest& f) { EXPECT_EQ(f.renderer->GetColor("_Color"), startCol); }},
        {"Squeeze", [](FurtherTweenTest& f) { f.target.SetActive(false); },
         [](FurtherTweenTest& f) {
             // Of the scale {2, 9, 9} just the x value counts, as a base for all three axes; both
             // nines are ignored.
             return ExtensionMethod::Squeeze(&f.target.transform(), {2, 9, 9}, {1, 0, 0}, 0.5f, 6, 3);
         },
         [](FurtherTweenTest& f) {
             EXPECT_TRUE(f.target.activeSelf());
             ExpectNear(f.target.transform().localScale(), Vec3(2));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setUp) c.setUp(*this);
        owner->StartRoutine(c.make(*this));
        RunToEnd();
        EXPECT_FALSE(Running());
        c.check(*this);
        // Position and rotation go back to rest for the next case, while scale, material values
        // and the active flag carry over. Squeeze, the case that switches the target off, comes
        // last and has to switch it on again itself.
        t.SetLocalPosition(Vec3(0));
        t.SetLocalRotation(Quat(1, 0, 0, 0));
    }
}

TEST_F(FurtherTweenTest, SqueezeSwingsThroughItsHalfWavesAroundTheUniformBase) {
    // times 3 at speed 6: three half-waves in 0.5 s, out, in and out again.
    owner->StartRoutine(ExtensionMethod::Squeeze(&target.transform(), {2, 9, 9}, {1, 0, 0}, 0.5f, 6, 3));
    int signChanges = 0;
    // Positive from the start because the first swing goes outward, so that swing does not count
    // as a change of sign.
    float last = 1.0f, maxX = 0.0f, minX = 9.0f;
    const int frames = RunToEnd([&] {
        const Vec3 s = target.transform().localScale();
        EXPECT_EQ(s.y, 2.0f);
        maxX = std::max(maxX, s.x);
        minX = std::min(minX, s.x);
        const float d = s.x - 2.0f;
        // Samples within 0.05 of the base are passed over, so small errors near a zero crossing
        // cannot add a change.
        if (std::abs(d) > 0.05f && (d > 0) != (last > 0)) {
            ++signChanges;
            last = d;
        }
    });
    // Three half-waves at 6 a second last 0.5 s, which is 15 frames of 1/30 s. The two sign
    // changes are out to in and in to out.
    EXPECT_EQ(frames, 15);
    EXPECT_EQ(signChanges, 2);
    // Steps of 0.2 in lerpVal sample the crests at 0.4 and 0.6 of a half-wave: sin = 0.951.
    EXPECT_NEAR(maxX, 2.5f, 0.03f);
    // The lowest sample is 2 - 0.5 x 0.951 = 1.524 and the highest 2.476, both 0.024 from the true
    // crest and so within the tolerance.
    EXPECT_NEAR(minX, 1.5f, 0.03f);
}

TEST_F(FurtherTweenTest, FlashAndTintPeakWhereTheyShould) {
    float flashPeak = 0.0f;
    owner->StartRoutine(ExtensionMethod::BlinkFlashModu(&target.transform(), 2, 0.7f));
    // The ramp is linear and its last step writes maxFlash itself, before the end sets 0.
    RunToEnd([&] { flashPeak = std::max(flashPeak, renderer->GetFloat("_Flash")); });
    EXPECT_FLOAT_EQ(flashPeak, 0.7f);

    dt = 1.0f / 32.0f;
    // A frame at the new dt runs before the start, because the tween's first step falls inside the
    // start call and the count below needs that step to be 1/16 as well.
    Step();
    owner->StartRoutine(ExtensionMethod::BlinkTint(&target.transform(), Color(0.2f, 0.4f, 0.6f, 0.8f), 2));
    Step(7);  // lerp exactly 0.5: eight steps of 1/16
    EXPECT_NEAR(glm::distance(renderer->GetColor("_Color"), Color(1)), 0.0f, 1e-5f) << "white at mid-time";
}

TEST_F(FurtherTweenTest, MoveObjectXYZChasesTheEndObjectAndLiftsOnlyWhereAsked) {
    SceneObject& endObj = Make("end");
    Transform& t = target.transform();
    // At speed 2 a frame of 1/30 s adds 1/15 to the lerp, so fifteen steps complete the move. The
    // lift {0, 2, 0} concerns y alone, which leaves x and z without an arc.
    owner->StartRoutine(ExtensionMethod::MoveObjectXYZ(&t, {0, 0, 0}, FromEuler({0, 90, 0}), 2.0f, false, &linear,
                                                       &linear, &linear, {0, 2, 0}, &endObj.transform()));
    // speed 2: the first step ran in the start call, the 15th (lerp 1) comes in frame 14.
    for (int frame = 1; frame <= 14; ++frame) {
        endObj.transform().SetPosition({float(frame), 0, 10});
        Step();
        if (frame == 7) {
            // lerp 0.5333: x and z straight by the curve, y on its arc.
            const float c = 8.0f / 15.0f;
            // The end object stands at x = 7 and z = 10 in this frame, so x is 3.73 and z is 5.33.
            // For y the sine is 0.9945, and the arc is scaled by c too: 2 x 0.9945 x 0.533 = 1.06.
            EXPECT_NEAR(t.position().x, 7.0f * c, 1e-4f);
            EXPECT_NEAR(t.position().z, 10.0f * c, 1e-4f);
            EXPECT_NEAR(t.position().y, 2.0f * std::sin(c * kPi) * c, 1e-4f);
        }
    }
    endObj.transform().SetPosition({99, 0, 10});  // moved after the last read
    // This step finishes the routine without reading the end object again, so the target keeps its
    // place from frame 14 and is switched off.
    Step();
    EXPECT_FALSE(Running());
    EXPECT_EQ(t.position(), Vec3(14, 0, 10));
    EXPECT_NEAR(Angle(t.rotation(), FromEuler({0, 90, 0})), 0.0f, 0.01f);
    EXPECT_FALSE(target.activeSelf());
}

TEST_F(FurtherTweenTest, PressedButtonsMoveAtMostFiveUnitsASecond) {
    Transform& t = target.transform();
    owner->StartRoutine(ExtensionMethod::ButtonPressed(&t, 0.2f, 1.0f));
    float deepest = 0.0f;
    // A press goes toward negative local z, so the deepest point is the minimum.
    RunToEnd([&] { deepest = std::min(deepest, t.localPosition().z); });
    EXPECT_NEAR(deepest, -0.2f, 0.005f);

    const Vec3 rest(1, 1, 1);
    t.SetLocalPosition(rest);
    // The press asks for 3 units, but at 5 units a second one frame of 1/30 s allows 0.167, and
    // the button gets no farther from rest than that before it returns.
    owner->StartRoutine(ExtensionMethod::ButtonPressedWithDirection(&t, rest, {0, -1, 0}, 3.0f, 1.0f));
    float farthest = 0.0f;
    RunToEnd([&] { farthest = std::max(farthest, glm::distance(t.localPosition(), rest)); });
    EXPECT_LE(farthest, 5.0f * dt + 1e-5f);
    EXPECT_GT(farthest, 5.0f * dt - 1e-4f);
    EXPECT_EQ(t.localPosition(), rest);
}

TEST_F(FurtherTweenTest, BounceAndShakeDecayOverTheirCycles) {
    Transform& t = target.transform();
    t.SetLocalScale(Vec3(1));
    owner->StartRoutine(ExtensionMethod::Bounce(&t, 3, 3.0f, 0.3f));
    float peaks[3] = {0, 0, 0};
    float elapsed = 0.0f;
    const int frames = RunToEnd([&] {
        elapsed += dt;
        // A cycle lasts a third of a second, so 0.4 s gives index 1. At 1 s and beyond the product
        // reaches 3, and the minimum keeps such a frame in the last slot.
        const int cycle = std::min(2, int(elapsed * 3.0f));
        peaks[cycle] = std::max(peaks[cycle], t.localScale().x - 1.0f);
    });
    EXPECT_NEAR(float(frames) * dt, 1.0f, 2.5f * dt) << "3 cycles at 3 a second";
    // The swing of cycle n is the amplitude divided by n: 0.3, 0.3 / 2 and 0.3 / 3. The tolerances
    // cover crests that fall between two frames.
    EXPECT_NEAR(peaks[0], 0.30f, 0.02f);
    EXPECT_NEAR(peaks[1], 0.15f, 0.01f);
    EXPECT_NEAR(peaks[2], 0.10f, 0.01f);
    EXPECT_NEAR(t.localScale().x, 1.0f, 0.05f) << "nothing restores the scale, but the swing ends near 0";

    // Shake on the world rotation: the first swing reaches maxAngle, the rest shrink.
    t.SetRotation(Quat(1, 0, 0, 0));
    // Two cycles at 4 a second last 0.25 s each, hence the split below. The second swing reaches
    // 20 / 2 = 10 degrees.
    owner->StartRoutine(ExtensionMethod::Shake(&t, 2, 4.0f, 20.0f, {0, 0, 1}));
    float first = 0.0f, second = 0.0f;
    elapsed = 0.0f;
    RunToEnd([&] {
        elapsed += dt;
        const float angle = Angle(t.rotation(), Quat(1, 0, 0, 0));
        (elapsed < 0.25f ? first : second) = std::max(elapsed < 0.25f ? first : second, angle);
    });
    EXPECT_NEAR(first, 20.0f, 1.5f);
    EXPECT_NEAR(second, 10.0f, 1.0f);

    // Limits the caller must respect end the routine without a write.
    t.SetLocalScale(Vec3(1));
    owner->StartRoutine(ExtensionMethod::Bounce(&t, 3, 0.0f, 0.3f));
    Step(3);
    EXPECT_FALSE(Running());
    EXPECT_EQ(t.localScale(), Vec3(1));
}

/// Starts a Bounce from inside a frame's update, as game code would.
class BounceStarter : public Component {
public:
    // Holds the start to the first update; a second Bounce would write the same scale and spoil
    // the measurement.
    bool started = false;
    void OnUpdate() override {
        if (started) return;
        started = true;
        StartRoutine(ExtensionMethod::Bounce(&gameObject().transform(), 3, 3.0f, 0.3f));
    }
};

TEST_F(FurtherTweenTest, BounceMeasuredInItsStartFrameIsAlreadyInCycleOne) {
    SceneObject& o = Make("bouncer");
    o.transform().SetLocalScale(Vec3(1));
    o.AddComponent<BounceStarter>();
    Step();  // started in the update, first measured at this frame's end: 0.02 s in
    // The phase is 0.02 x 6 pi = 0.377 and its sine 0.368, so the scale comes to about 1.110. The
    // amplitude is the full 0.3 because the first cycle has no decay yet.
    const float expected = 1.0f + 0.3f * std::sin(0.02f / 1.0f * kPi * 2.0f * 3.0f);
    EXPECT_NEAR(o.transform().localScale().x, expected, 1e-4f);
}

TEST_F(FurtherTweenTest, FillImageMeterRunsOnSecondsAndHidesAFullLabel) {
    SceneObject& meter = Make("meter");
    Image& img = meter.AddComponent<Image>();
    SceneObject& labelObject = Make("label");
    TextLabel& label = labelObject.AddComponent<TextLabel>();
    labelObject.SetActive(false);
    dt = 1.0f / 32.0f;  // sums of it are exact

    // Starting writes the initial fill and turns the label on but adds no time, so the first six
    // frames of 1/32 s make up the whole 0.1875 s.
    owner->StartRoutine(ExtensionMethod::FillImageMeter(&img, 0.0f, 1.0f, 0.5f, &label));
    EXPECT_EQ(img.fillAmount, 0.0f);
    EXPECT_TRUE(labelObject.activeSelf());
    Step(6);  // 0.1875 s of 0.5: 37.5 % shows rounded to the even 38
    EXPECT_NEAR(img.fillAmount, 0.375f, 1e-6f);
    EXPECT_EQ(label.text, "38%");
    Step(9);  // 0.46875 s
    EXPECT_TRUE(Running());
    Step();  // 0.5 s: the last step shows 100% and ends, hiding the label
    EXPECT_FALSE(Running());
    EXPECT_EQ(label.text, "100%");
    EXPECT_FALSE(labelObject.activeSelf());
    EXPECT_EQ(img.fillAmount, 1.0f);

    // allowedTime 0 never advances and keeps writing init.
    labelObject.SetActive(true);
    owner->StartRoutine(ExtensionMethod::FillImageMeter(&img, 0.25f, 1.0f, 0.0f, &label));
    Step(60);
    EXPECT_TRUE(Running());
    EXPECT_EQ(img.fillAmount, 0.25f);
    EXPECT_EQ(label.text, "25%");

    // Without a label, and ending below full.
    owner->StopAllRoutines();
    owner->StartRoutine(ExtensionMethod::FillImageMeter(&img, 1.0f, 0.42f, 0.1f, {}));
    // Four frames make 0.125 s, past the 0.1 s allowed, and the fill still ends on 0.42 itself.
    Step(4);
    EXPECT_FALSE(Running());
    EXPECT_EQ(img.fillAmount, 0.42f);
}
