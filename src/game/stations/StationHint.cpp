/*
 * Watches the treatment controller each frame and turns its state into a hint and a counter,
 * without changing the controller. OnUpdate detects the start and end of a station through
 * guiding, sets everything up once on the way in and hides it once on the way out. In between it
 * fades the hint by player input, sweeps the finger and compares the number of treated spots with
 * the last one shown. Treated spots are recognised by their disabled colliders, so the counter
 * relies on the hand switching those off.
 */
#include "game/stations/StationHint.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/render/TextLabel.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/GameManager.h"
#include "game/stations/CupPoints.h"
#include "game/stations/InteractionHandler.h"

namespace game {
using namespace engine;

void StationHint::OnStart() {
    // The rest position and scale are stored before anything animates, because the sweep and the
    // pop are computed from them rather than added up frame by frame.
    if (finger) fingerRest = finger->anchoredPosition;
    if (counterTxt) counterScale = counterTxt->transform().localScale();
    Show(false);
}

int StationHint::CountTreated() const {
    if (!interactionHan) return 0;
    int n = 0;
    for (const Ref<CupPoints>& spot : interactionHan->cuppings) {
        if (!spot) continue;
        const Collider* collider = spot->gameObject().GetComponent<Collider>();
        // A null entry, or a spot without a collider, never counts as treated.
        if (collider && !collider->enabled()) ++n;
    }
    return n;
}

bool StationHint::PlayerActs() const {
    // An empty axis name turns this test off, as a dragPixels of 0 or less does for touch.
    if (!axis.empty() && Input::GetAxisRaw(axis) != 0.0f) return true;
    if (dragPixels > 0.0f) {
        for (int i = 0; i < Input::TouchCount(); ++i)
            if (std::abs(Input::GetTouch(i).deltaPosition.x) >= dragPixels) return true;
    }
    return false;
}

void StationHint::Show(bool on) {
    if (hintGroup) {
        hintGroup->alpha = on ? hintAlpha : 0.0f;
        // Depends on hintAlpha, so the alpha has to be set before Show(true); at 0 the group stays
        // inactive.
        hintGroup->gameObject().SetActive(on && hintAlpha > 0.0f);
    }
    SceneObject* box = counterBox ? counterBox.Get() : (counterTxt ? &counterTxt->gameObject() : nullptr);
    if (box) box->SetActive(on);
}

void StationHint::ShowCount() {
    if (!counterTxt) return;
    // Built on the stack: the counter is refreshed while the hand works.
    char text[32];
    // An int takes at most 11 characters, so the longest text is 11 + 3 + 11 = 25 of the 32. Three
    // of six spots reads "3 / 6".
    char* end = std::to_chars(text, text + 12, treated).ptr;
    end = std::copy_n(" / ", 3, end);
    end = std::to_chars(end, text + sizeof text, spots).ptr;
    counterTxt->SetText(std::string_view(text, size_t(end - text)));
}

void StationHint::OnUpdate() {
    const InteractionHandler* han = interactionHan.Get();
    // From the moment the station's view takes over, while the hand still moves in, to its exit.
    const GameManager* manager = GameManager::instance.Get();
    const bool stationView = manager && manager->interactionCam && manager->interactionCam->activeSelf();
    const bool treating =
        han && (han->massageStarted || stationView) &&
        (han->interPhase == InteractionPhase::Cupping || han->interPhase == InteractionPhase::DeCupping);
    if (!treating) {
        // Runs once, on the first frame after the station. The scale is restored because a pop may
        // have been cut off halfway.
        if (guiding) {
            guiding = false;
            if (counterTxt) counterTxt->transform().SetLocalScale(counterScale);
            Show(false);
        }
        return;
    }
    const float dt = Time::DeltaTime();
    if (!guiding) {
        // The hand-over: the hint is up at once, at full strength, with the station's own words.
        guiding = true;
        hintWanted = true;
        hintAlpha = 1.0f;
        idleFor = 0.0f;
        fingerTime = 0.0f;
        popLeft = 0.0f;
        spots = int(han->cuppings.size());
        // Taken before the comparison further down, so spots already treated at the start cause no
        // pop.
        treated = CountTreated();
        if (hintTxt) hintTxt->SetText(han->interPhase == InteractionPhase::Cupping ? cuppingText : deCuppingText);
        ShowCount();
        Show(true);
    }

    if (PlayerActs()) {
        hintWanted = false;
        idleFor = 0.0f;
    } else {
        idleFor += dt;
        // An idleSeconds of 0 or less means the hint does not return after the first input.
        if (idleSeconds > 0.0f && idleFor >= idleSeconds) hintWanted = true;
    }
    // With fadeSeconds at 0.25 and dt at 0.05 the step is 0.2, so a full fade takes five frames; a
    // fadeSeconds of 0 switches in one.
    const float step = fadeSeconds > 0.0f ? dt / fadeSeconds : 1.0f;
    hintAlpha = std::clamp(hintAlpha + (hintWanted ? step : -step), 0.0f, 1.0f);
    if (hintGroup) {
        hintGroup->alpha = hintAlpha;
        if (hintGroup->gameObject().activeSelf() != (hintAlpha > 0.0f))
            hintGroup->gameObject().SetActive(hintAlpha > 0.0f);
    }
    if (finger && hintAlpha > 0.0f && fingerPeriod > 0.0f) {
        fingerTime += dt;
        // With a period of 1 s the finger is at +fingerTravel after 0.25 s and at -fingerTravel
        // after 0.75 s. Its clock stops while the hint is invisible, so the sweep resumes where it
        // left off.
        const float x = std::sin(2.0f * kPi * fingerTime / fingerPeriod) * fingerTravel;
        finger->SetAnchoredPosition(fingerRest + Vec2(x, 0.0f));
    }

    const int now = CountTreated();
    if (now != treated) {
        // Only a rise pops; a fall, as when colliders are switched back on, just updates the text.
        // A new cup during a pop restarts it.
        if (now > treated) popLeft = popSeconds;
        treated = now;
        ShowCount();
    }
    if (popLeft > 0.0f && counterTxt) {
        popLeft = std::max(0.0f, popLeft - dt);
        // Half a sine wave: with popSeconds 0.25 and popScale 1.3, popLeft 0.125 gives swell 1 and
        // scale 1.3. The frame that brings popLeft to 0 still gets here and puts the scale back to
        // normal.
        const float swell = popSeconds > 0.0f ? std::sin(kPi * (1.0f - popLeft / popSeconds)) : 0.0f;
        counterTxt->transform().SetLocalScale(counterScale * (1.0f + (popScale - 1.0f) * swell));
    }
}

void StationHint::Describe(Description<StationHint>& d) {
    d.Field("interactionHan", &StationHint::interactionHan);
    d.Field("cuppingText", &StationHint::cuppingText);
    d.Field("deCuppingText", &StationHint::deCuppingText);
    d.Field("hintGroup", &StationHint::hintGroup);
    d.Field("hintTxt", &StationHint::hintTxt);
    d.Field("finger", &StationHint::finger);
    d.Field("fingerTravel", &StationHint::fingerTravel);
    d.Field("fingerPeriod", &StationHint::fingerPeriod);
    d.Field("counterTxt", &StationHint::counterTxt);
    d.Field("counterBox", &StationHint::counterBox);
    d.Field("popScale", &StationHint::popScale);
    d.Field("popSeconds", &StationHint::popSeconds);
    d.Field("idleSeconds", &StationHint::idleSeconds);
    d.Field("fadeSeconds", &StationHint::fadeSeconds);
    d.Field("axis", &StationHint::axis);
    d.Field("dragPixels", &StationHint::dragPixels);
    // The running values start here: the last two are captured in OnStart, the others are set
    // afresh when a station begins.
    d.State("guiding", &StationHint::guiding);
    d.State("hintWanted", &StationHint::hintWanted);
    d.State("hintAlpha", &StationHint::hintAlpha);
    d.State("idleFor", &StationHint::idleFor);
    d.State("fingerTime", &StationHint::fingerTime);
    d.State("treated", &StationHint::treated);
    d.State("spots", &StationHint::spots);
    d.State("popLeft", &StationHint::popLeft);
    d.State("fingerRest", &StationHint::fingerRest);
    d.State("counterScale", &StationHint::counterScale);
}

}  // namespace game
