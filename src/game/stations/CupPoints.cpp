/*
 * Swaps a ring drawn at start for a cup, and plays the matching reaction on a linked pain spot.
 * Placing and lifting each start two routines side by side on this component, a pop of the pain
 * spot's transform and a fade of its sprite. Parts are looked up in OnStart, and an absent one
 * just drops its share of the show.
 */
#include "game/stations/CupPoints.h"

#include <cmath>

#include "engine/anim/ParticleEffect.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/routine/Waits.h"
#include "engine/scene/SceneObject.h"
#include "game/flow/GameManager.h"
#include "game/stations/PainController.h"
#include "game/toolkit/ExtensionMethod.h"

namespace game {
using namespace engine;

namespace {
constexpr int kRingPoints = 20;
constexpr float kPopSpeed = 0.2f;
constexpr float kFadeSpeed = 0.5f;

// A free function holding the spot by Ref: the fade runs on the spot but reads the pain spot,
// and either may go away while it runs.
Routine Fade(Ref<PainController> pain, int dir, float speed) {
    if (!pain) co_return;
    // The fade starts from a fixed end, not from the sprite's present alpha.
    float alpha = dir > 0 ? 0.0f : 1.0f;
    if (!pain->sprRen) pain->SetSprRen();
    while (true) {
        alpha = Clamp01(alpha + speed * Time::DeltaTime() * float(dir));
        // Tested on every pass, since the pain spot may have gone during the wait below.
        if (!pain) co_return;
        if (pain->sprRen) pain->sprRen->color = Color(1.0f, 1.0f, 1.0f, alpha);
        if (alpha >= 1.0f || alpha <= 0.0f) co_return;
        co_await EndOfFrame{};
    }
}
}  // namespace

void CupPoints::OnStart() {
    cupFX = gameObject().GetComponentInChildren<ParticleEffect>();
    meshRen = gameObject().GetComponent<MeshRenderer>();
    SetLR();
}

void CupPoints::SetLR() {
    // Looked up here, so the ring can be rebuilt without relying on OnStart's other lookups.
    lr = gameObject().GetComponent<LineRenderer>();
    if (!lr) return;
    lr->SetPositionCount(kRingPoints);
    // Divided by two points fewer than the ring has: 20 degrees a step, so the band closes
    // over its first segment instead of leaving a seam.
    for (int i = 0; i < kRingPoints; ++i) {
        // The count must be set before this loop, as the divisor reads it back: 20 - 2 = 18. With
        // rad = 2, point 0 is (2, 1, 0) and point 9, at 180 degrees, is (-2, 1, 0).
        const float a = (float(i) * kPi * 2.0f) / float(lr->positionCount() - 2);
        lr->SetPosition(i, Vec3(rad * std::cos(a), rad * 0.5f, rad * std::sin(a)));
    }
}

void CupPoints::PlaceCup() {
    onCupPlaced.Raise(gameObject());
    if (meshRen) meshRen->SetEnabled(true);
    if (lr) lr->SetEnabled(false);
    if (cupFX) cupFX->Play();
    if (painCon) {
        const Curve* curve = PopCurve();
        StartRoutine(ExtensionMethod::PopObj(&painCon->transform(), curve, kPopSpeed, 0.0f, 0.0f, true, false));
    }
    StartRoutine(ColorIt(1, kFadeSpeed));
}

void CupPoints::RemoveCup() {
    onCupLifted.Raise(gameObject());
    if (meshRen) meshRen->SetEnabled(false);
    if (cupFX) cupFX->Play();
    if (painCon) {
        const Curve* curve = DepopCurve();
        StartRoutine(ExtensionMethod::PopObj(&painCon->transform(), curve, kPopSpeed, 0.0f, 0.0f, true, false));
    }
    StartRoutine(ColorIt(-1, kFadeSpeed));
}

// The routine gets its own reference to the pain spot, so it never reads this component's fields.
Routine CupPoints::ColorIt(int dir, float speed) { return Fade(painCon, dir, speed); }

void CupPoints::UpdateCollider() {
    if (Collider* c = gameObject().GetComponent<Collider>()) c->SetEnabled(true);
}

void CupPoints::Describe(Description<CupPoints>& d) {
    d.Field("rad", &CupPoints::rad);
    d.Field("painCon", &CupPoints::painCon);
    d.State("cupFX", &CupPoints::cupFX);
    d.State("meshRen", &CupPoints::meshRen);
    d.State("lr", &CupPoints::lr);
    d.Field("onCupPlaced", &CupPoints::onCupPlaced);
    d.Field("onCupLifted", &CupPoints::onCupLifted);
}

}  // namespace game
