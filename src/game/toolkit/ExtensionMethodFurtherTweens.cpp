// The tweens of ExtensionMethod that the game itself never starts.
#include <charconv>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextLabel.h"
#include "engine/routine/Waits.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "game/toolkit/ExtensionMethod.h"
#include "game/toolkit/GameMath.h"

namespace game {
using namespace engine;

namespace {
// The game's own constants: its sines are written with these rounded values.
constexpr float kPiF = 3.1415927f;
constexpr float kDegToRad = 0.017453292f;
// How far a pressed button may travel in a second.
constexpr float kPressSpeed = 5.0f;
// Bounce and Shake count time from a little before their start, so their first measurement
// already lies inside cycle 1.
constexpr float kCycleHeadStart = 0.02f;

// Returns an empty Ref for a missing transform, so the callers' single check on the renderer
// covers a missing target as well.
Ref<MeshRenderer> RendererOf(const Ref<Transform>& obj) {
    if (!obj) return {};
    return obj->gameObject().GetComponent<MeshRenderer>();
}

/// The cycle the time since `startTime` falls in (1 first), and the swing of that moment: the
/// sine over all cycles divided by the cycle number. 0 when the caller's limits are broken.
int CycleAt(float startTime, int maxCycles, float speed, float& k) {
    const float duration = float(maxCycles) / speed;
    const float u = (Time::Elapsed() - startTime) / duration;
    const float c = std::ceil(u * float(maxCycles));
    // Negated so that NaN fails too: maxCycles 0 makes the duration 0, and infinity times 0 is
    // NaN. A speed of 0 or below gives a c of 0 or less and ends here as well. k stays unwritten.
    if (!(c >= 1.0f)) return 0;
    // Compared as floats before the cast, since a value too large for int must not be converted.
    // One past maxCycles tells the callers that the time is up.
    if (c > float(maxCycles)) return maxCycles + 1;
    const int cycle = int(c);
    // With maxCycles 3 and speed 2 the duration is 1.5 s; 0.6 s after the start u is 0.4, the
    // cycle is 2, the sine is about 0.95 and k about 0.48. The sine crosses 0 where the cycle
    // number changes, so the larger divisor causes no jump.
    const float s = std::sin(Clamp01(u) * kPiF * 2.0f * float(maxCycles));
    k = s / float(cycle);
    return cycle;
}
}  // namespace

Routine ExtensionMethod::Squeeze(Ref<Transform> trans, Vec3 originScale, Vec3 dir, float amp, float speed, int times) {
    if (!trans) co_return;
    trans->gameObject().SetActive(true);
    const float end = float(times);
    float lerpVal = 0.0f;
    do {
        // Clamping to end lands the last step on a whole number of half-waves, where the sine is
        // about 0, so the scale settles without a closing write. With originScale.x 1, dir (0, 1,
        // 0) and amp 0.2, y is 1.2 at lerpVal 0.5 and 0.8 at 1.5.
        lerpVal = std::fmin(std::fmax(lerpVal + Time::DeltaTime() * speed, 0.0f), end);
        if (!trans) co_return;
        trans->SetLocalScale(Vec3(originScale.x) + dir * std::sin(lerpVal * kPiF) * amp);
        co_await EndOfFrame{};
    } while (lerpVal < end);
}

Routine ExtensionMethod::BlinkFlashModu(Ref<Transform> obj, float speed, float maxFlash) {
    Ref<MeshRenderer> objMR = RendererOf(obj);
    if (!objMR) co_return;
    objMR->SetFloat("_Flash", 0.0f);
    float lerp = 0.0f;
    do {
        lerp = Clamp01(lerp + Time::DeltaTime() * speed);
        if (!objMR) co_return;
        objMR->SetFloat("_Flash", lerp * maxFlash);
        co_await EndOfFrame{};
    } while (lerp < 1.0f);
    if (!objMR) co_return;
    objMR->SetFloat("_Flash", 0.0f);
}

Routine ExtensionMethod::MoveObjectXYZ(Ref<Transform> obj, Vec3 final, Quat finalRot, float speed, bool isActive,
                                       const Curve* moveCurveX, const Curve* moveCurveY, const Curve* moveCurveZ,
                                       Vec3 height, Ref<Transform> endObj) {
    if (!obj) co_return;
    const Vec3 initial = obj->position();
    const Quat initRot = obj->rotation();
    const Curve* curves[3] = {moveCurveX, moveCurveY, moveCurveZ};
    float lerp = 0.0f;
    do {
        if (endObj) final = endObj->position();
        lerp += Time::DeltaTime() * speed;
        if (!obj) co_return;
        Vec3 p;
        for (int a = 0; a < 3; ++a) {
            if (!curves[a]) co_return;
            const float c = curves[a]->Evaluate(lerp);
            // The lifted goal is itself blended in by c, so the height is not reached in full:
            // from 0 to 10 with height 4 and c 0.5 the goal is 14 and the position 7, only 2 above
            // the straight line. A curve value a little above 1 turns the lift negative while the
            // blend stays at 1.
            const float target = final[a] + std::sin(c * kPiF) * height[a];
            p[a] = initial[a] + (target - initial[a]) * Clamp01(c);
        }
        // Written only after all three axes are computed, so a missing curve cannot leave the
        // object moved on some axes only.
        obj->SetPosition(p);
        obj->SetRotation(Slerp(initRot, finalRot, Clamp01(lerp)));
        co_await EndOfFrame{};
    } while (lerp < 1.0f);
    if (!obj) co_return;
    obj->SetPosition(final);
    obj->SetRotation(finalRot);
    obj->gameObject().SetActive(isActive);
}

Routine ExtensionMethod::MoveObjectOnCurveWithoutRotation(Ref<Transform> obj, Ref<Transform> pt1, Ref<Transform> pt2,
                                                          float speed) {
    float lerp = 0.0f;
    do {
        lerp += Time::DeltaTime() * speed;
        // GetPoint takes the nodes by reference, so both must exist here. It reads nodes and
        // handles anew at each step, so the path follows nodes that move during the tween.
        if (!obj || !pt1 || !pt2) co_return;
        obj->SetPosition(GetPoint(*pt1, *pt2, lerp));
        co_await EndOfFrame{};
    } while (lerp < 1.0f);
    if (!obj || !pt2) co_return;
    obj->SetPosition(pt2->position());
}

Routine ExtensionMethod::MoveObjectOnCurveWithRotation(Ref<Transform> obj, Ref<Transform> pt1, Ref<Transform> pt2,
                                                       Vec3 upAxis, float speed) {
    float lerp = 0.0f;
    do {
        lerp += Time::DeltaTime() * speed;
        if (!obj || !pt1 || !pt2) co_return;
        obj->SetPosition(GetPoint(*pt1, *pt2, lerp));
        // Uses the same progress as the position, so the facing belongs to the point just written.
        // GetNormal reverses the up axis: on a level +Z curve an upAxis of (0, -1, 0) gives +Y as
        // up.
        obj->SetRotation(GetOrientation(*pt1, *pt2, lerp, upAxis));
        co_await EndOfFrame{};
    } while (lerp < 1.0f);
    if (!obj || !pt2) co_return;
    obj->SetPosition(pt2->position());
}

Routine ExtensionMethod::FadeOutScreen(Ref<Image> img, float init, float final, float speed, bool isActive) {
    if (!img) co_return;
    // Taken once: colour changes made elsewhere during the fade are overwritten at the next step.
    const Color col = img->color;
    float lerp = 0.0f;
    do {
        lerp += Time::DeltaTime() * speed;
        if (!img) co_return;
        img->color = Color(col.r, col.g, col.b, init + (final - init) * Clamp01(lerp));
        co_await EndOfFrame{};
    } while (lerp < 1.0f);
    if (!img) co_return;
    img->gameObject().SetActive(isActive);
}

Routine ExtensionMethod::ButtonPressed(Ref<Transform> obj, float amplitude, float speed) {
    if (!obj) co_return;
    const Vec3 init = obj->localPosition();
    float lerp = 0.0f;
    do {
        lerp = Clamp01(lerp + Time::DeltaTime() * speed);
        if (!obj) co_return;
        const Vec3 target = init + Vec3(0, 0, amplitude * std::sin(lerp * -180.0f * kDegToRad));
        // The cap counts from where the button is now: in a frame of 0.02 s it moves at most 0.1.
        // A deep or quick press may not reach its target, and the write after the loop puts the
        // button back exactly.
        obj->SetLocalPosition(MoveTowards(obj->localPosition(), target, kPressSpeed * Time::DeltaTime()));
        co_await EndOfFrame{};
    } while (lerp < 1.0f);
    if (!obj) co_return;
    obj->SetLocalPosition(init);
}

Routine ExtensionMethod::ButtonPressedWithDirection(Ref<Transform> obj, Vec3 orgLocalPos, Vec3 dir, float amplitude,
                                                    float speed) {
    if (!obj) co_return;
    const Vec3 init = obj->localPosition();
    float lerp = 0.0f;
    do {
        lerp = Clamp01(lerp + Time::DeltaTime() * speed);
        if (!obj) co_return;
        const Vec3 target = init + dir * std::sin(lerp * -180.0f * kDegToRad) * amplitude;
        // From the resting place, not from where the button is now: the press never strays farther
        // than one frame's travel from it.
        obj->SetLocalPosition(MoveTowards(orgLocalPos, target, kPressSpeed * Time::DeltaTime()));
        co_await EndOfFrame{};
    } while (lerp < 1.0f);
    if (!obj) co_return;
    obj->SetLocalPosition(init);
}

Routine ExtensionMethod::BlinkEmission(Ref<Transform> obj, float inc, float speed) {
    Ref<MeshRenderer> objMR = RendererOf(obj);
    if (!objMR) co_return;
    const float cur = objMR->GetFloat("_Emission");
    float lerp = 0.0f;
    do {
        lerp += Time::DeltaTime() * speed;
        if (!objMR) co_return;
        // Progress may pass 1, where the sine turns negative: at 1.05 it is about -0.16, which the
        // clamp makes 0, leaving cur.
        objMR->SetFloat("_Emission", cur + Clamp01(std::sin(lerp * 180.0f * kDegToRad)) * inc);
        co_await EndOfFrame{};
    } while (lerp < 1.0f);
}

Routine ExtensionMethod::BlinkTint(Ref<Transform> obj, Color startCol, float speed) {
    Ref<MeshRenderer> objMR = RendererOf(obj);
    if (!objMR) co_return;
    float lerp = 0.0f;
    do {
        lerp = Clamp01(lerp + Time::DeltaTime() * speed);
        if (!objMR) co_return;
        // At progress 1 the clamped sine is exactly 0, so the last step itself restores startCol.
        // A red of 0.4 with a sine of 0.5 gives 0.7.
        objMR->SetColor("_Color", startCol + (Color(1.0f) - startCol) * Clamp01(std::sin(lerp * kPiF)));
        co_await EndOfFrame{};
    } while (lerp < 1.0f);
}

Routine ExtensionMethod::Bounce(Ref<Transform> obj, int maxCycles, float speed, float height) {
    if (!obj) co_return;
    const float startTime = Time::Elapsed() - kCycleHeadStart;
    obj->gameObject().SetActive(true);
    const Vec3 orgScale = obj->localScale();
    co_await EndOfFrame{};
    for (;;) {
        float k = 0.0f;
        const int cycle = CycleAt(startTime, maxCycles, speed, k);
        if (cycle < 1 || cycle > maxCycles || !obj) co_return;
        // The height is a share of the original scale: 0.3 with k 0.5 gives 1.15 times the size.
        // Building on orgScale each time keeps swings from piling up.
        obj->SetLocalScale(orgScale + orgScale * (height * k));
        co_await EndOfFrame{};
    }
}

Routine ExtensionMethod::Shake(Ref<Transform> obj, int maxCycles, float speed, float maxAngle, Vec3 rotAxis) {
    if (!obj) co_return;
    const float startTime = Time::Elapsed() - kCycleHeadStart;
    const Quat orgRot = obj->rotation();
    co_await EndOfFrame{};
    for (;;) {
        float k = 0.0f;
        const int cycle = CycleAt(startTime, maxCycles, speed, k);
        if (cycle < 1 || cycle > maxCycles || !obj) co_return;
        // Turned from orgRot, not from the current rotation: rotAxis (0, 0, 1), maxAngle 10 and k
        // -0.5 give -5 degrees about z.
        obj->SetRotation(orgRot * FromEuler(rotAxis * maxAngle * k));
        co_await EndOfFrame{};
    }
}

Routine ExtensionMethod::FillImageMeter(Ref<Image> img, float init, float final, float allowedTime,
                                        Ref<TextLabel> txt) {
    if (!img) co_return;
    img->fillAmount = init;
    if (txt) txt->gameObject().SetActive(true);
    co_await NextFrame{};
    float lerp = 0.0f;
    for (;;) {
        lerp += Time::DeltaTime();
        // Here lerp counts seconds, and the division makes it a share. With an allowedTime of 0
        // the share stays 0, so the loop runs until the image is gone.
        const float a = allowedTime == 0.0f ? 0.0f : Clamp01(lerp / allowedTime);
        const float v = init + (final - init) * a;
        if (!img) co_return;
        img->fillAmount = v;
        const float percent = RoundHalfEven(v * 100.0f);
        // NaN and infinity fail this comparison too, and the limit keeps the cast within a 32-bit
        // long.
        if (txt && std::fabs(percent) < 1e9f) {
            // Written into the label's own buffer: a text this short never allocates.
            char buf[16];
            // One byte is held back for the percent sign; below the limit the number takes at most
            // ten characters, so it fits.
            char* end = std::to_chars(buf, buf + sizeof(buf) - 1, static_cast<long>(percent)).ptr;
            *end++ = '%';
            txt->text.assign(buf, size_t(end - buf));
        }
        if (a >= 1.0f) break;
        co_await NextFrame{};
    }
    // Tests the rounded percentage, so a final of 0.996 counts as full.
    if (txt && RoundHalfEven(final * 100.0f) == 100.0f) txt->gameObject().SetActive(false);
    if (!img) co_return;
    img->fillAmount = final;
}

}  // namespace game
