/*
 * Runs tweens as coroutines that loop over advancing a progress value, checking the target again,
 * writing the new state and waiting for the end of the frame. Starting values live in locals of
 * the coroutine, and the tweens share no state, so two of them writing the same property of one
 * target overwrite each other. The target is checked again after a wait because it may be gone by
 * then. Curves are plain pointers and must outlive the routine. ScaledScreenPos stands apart as a
 * direct calculation.
 */
#include "game/toolkit/ExtensionMethod.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "engine/routine/Waits.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace game {
using namespace engine;

namespace {
// The game's own constants: its turns are written with these rounded values.
constexpr float kPiF = 3.1415927f;
constexpr float kRadToDeg = 57.29578f;
}  // namespace

Routine ExtensionMethod::MoveObject(Ref<Transform> obj, Vec3 final, Quat finalRot, float speed, bool isActive,
                                    const Curve* moveCurve, bool destroy) {
    if (!obj) co_return;
    const Vec3 initial = obj->position();
    const Quat initRot = obj->rotation();
    float lerp = 0.0f;
    while (lerp < 1.0f) {
        // Progress is not clamped here, so the last step may evaluate the curve a little past 1:
        // 0.98 plus a step of 0.05 reads it at 1.03. A speed of 0 or below never ends the loop.
        lerp += Time::DeltaTime() * speed;
        if (!obj || !moveCurve) co_return;
        const float c = Clamp01(moveCurve->Evaluate(lerp));
        obj->SetPosition(initial + (final - initial) * c);
        obj->SetRotation(Slerp(initRot, finalRot, Clamp01(lerp)));
        co_await EndOfFrame{};
    }
    if (!obj) co_return;
    // The curve need not end at 1, so the exact placement is written after the loop.
    obj->SetPosition(final);
    obj->SetRotation(finalRot);
    obj->gameObject().SetActive(isActive);
    if (destroy) Scene::Destroy(obj->gameObject());
}

Routine ExtensionMethod::Roll(Ref<Transform> obj, Quat initRot, Vec3 axis, float speed, const Curve* curve,
                              bool isActive, bool isLocal) {
    if (!obj) co_return;
    obj->gameObject().SetActive(true);
    float lerp = 0.0f;
    while (lerp < 1.0f) {
        lerp = Clamp01(lerp + Time::DeltaTime() * speed);
        if (!obj || !curve) co_return;
        const float c = curve->Evaluate(lerp);
        // The constants multiply out to 360 degrees per unit of curve: axis (0, 1, 0) with a curve
        // value of 0.25 turns 90 degrees about y. Each step starts again from initRot, so errors
        // do not add up.
        const Quat rotation = initRot * FromEuler(axis * c * kRadToDeg * kPiF * 2.0f);
        if (isLocal)
            obj->SetLocalRotation(rotation);
        else
            obj->SetRotation(rotation);
        co_await EndOfFrame{};
    }
    if (!obj) co_return;
    obj->gameObject().SetActive(isActive);
}

Routine ExtensionMethod::PopObj(Ref<Transform> obj, const Curve* popCurve, float speed, float startWaitTime,
                                float endWaitTIme, bool isActive, bool dontReset) {
    if (!obj) co_return;
    // Read before the start wait: the curve multiplies this scale and the end restores it, so a
    // scale set during the wait is overwritten by the first step.
    const Vec3 finalScale = obj->localScale();
    co_await Seconds{startWaitTime};
    if (!obj) co_return;
    obj->gameObject().SetActive(true);
    float lerp = 0.0f;
    while (lerp < 1.0f) {
        lerp += Time::DeltaTime() * speed;
        if (!obj || !popCurve) co_return;
        obj->SetLocalScale(finalScale * popCurve->Evaluate(lerp));
        co_await EndOfFrame{};
    }
    co_await Seconds{endWaitTIme};
    if (!obj) co_return;
    obj->gameObject().SetActive(isActive);
    // Restored only once the object is inactive, so the jump back to the starting size is not
    // seen.
    if (!isActive && !dontReset) obj->SetLocalScale(finalScale);
}

Routine ExtensionMethod::BlewUpScale(Ref<Transform> obj, Vec3 orgScale, float inc, float speed) {
    const Vec3 incScale = orgScale * inc;
    float lerp = 0.0f;
    while (lerp < 1.0f) {
        lerp = Clamp01(lerp + Time::DeltaTime() * speed);
        if (!obj) co_return;
        // kPiF lies slightly above pi, so the sine at progress 1 is a tiny negative number, which
        // the clamp turns into 0. With orgScale 2 and inc 0.5 the peak is 3.
        const float a = Clamp01(std::sin(lerp * kPiF));
        obj->SetLocalScale(orgScale + incScale * a);
        co_await EndOfFrame{};
    }
    if (!obj) co_return;
    obj->SetLocalScale(orgScale);
}

Routine ExtensionMethod::BlinKFlash(Ref<Transform> obj, float speed, float maxFlash) {
    if (!obj) co_return;
    Ref<MeshRenderer> objMR = obj->gameObject().GetComponent<MeshRenderer>();
    if (!objMR) co_return;
    objMR->SetFloat("_Flash", 0.0f);
    float lerp = 0.0f;
    while (lerp < 1.0f) {
        lerp = Clamp01(lerp + Time::DeltaTime() * speed);
        if (!objMR) co_return;
        objMR->SetFloat("_Flash", maxFlash * std::sin(lerp * kPiF));
        co_await EndOfFrame{};
    }
}

Routine ExtensionMethod::OpenCanvasGroup(Ref<CanvasGroup> canvasGroup, float speed, bool visible, const Curve* curve) {
    if (!canvasGroup) co_return;
    canvasGroup->gameObject().SetActive(true);
    float lerp = 0.0f;
    while (lerp < 1.0f) {
        lerp = Clamp01(lerp + Time::DeltaTime() * speed);
        if (!canvasGroup || !curve) co_return;
        canvasGroup->alpha = curve->Evaluate(lerp);
        co_await EndOfFrame{};
    }
    if (!canvasGroup) co_return;
    canvasGroup->gameObject().SetActive(visible);
}

Routine ExtensionMethod::MoveAnchorPos(Ref<RectTransform> obj, Vec3 final, float speed, bool isActive,
                                       const Curve* moveCurve) {
    if (!obj) co_return;
    const Vec2 initial = obj->anchoredPosition;
    obj->gameObject().SetActive(true);
    const Vec2 target(final.x, final.y);
    float lerp = 0.0f;
    while (lerp < 1.0f) {
        lerp += Time::DeltaTime() * speed;
        if (!obj || !moveCurve) co_return;
        const float c = Clamp01(moveCurve->Evaluate(lerp));
        obj->SetAnchoredPosition(initial + (target - initial) * c);
        co_await EndOfFrame{};
    }
    if (!obj) co_return;
    obj->SetAnchoredPosition(target);
    obj->gameObject().SetActive(isActive);
}

Vec2 ExtensionMethod::ScaledScreenPos(Vec3 screenPos, Vec2 refRes, float aspectRat) {
    const float w = float(Screen::Width());
    const float h = float(Screen::Height());
    // One factor serves both axes, so proportions are kept. With refRes 1920 x 1080 on a 960 x
    // 1080 screen the ratios are 2 and 1; aspectRat 0.5 gives 1.5, and (100, 200) becomes (150,
    // 300). The screen size must not be 0.
    const float f = refRes.x / w + std::clamp(aspectRat, 0.0f, 1.0f) * (refRes.y / h - refRes.x / w);
    return {screenPos.x * f, screenPos.y * f};
}

}  // namespace game
