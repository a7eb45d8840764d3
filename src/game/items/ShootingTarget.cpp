#include "game/items/ShootingTarget.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/routine/Waits.h"
#include "engine/scene/SceneObject.h"
#include "game/player/Bullet.h"
#include "game/toolkit/ExtensionMethod.h"

namespace game {
using namespace engine;

namespace {
// Turns the target a quarter about one of its bottom edges, easing out like a block that was
// shoved. Free, holding the transform by Ref: the routine runs on the target itself.
Routine TipOver(Ref<Transform> target, Vec3 edge, Vec3 axis, Quat initRot, float speed) {
    if (!target) co_return;
    const Vec3 offset = target->position() - edge;
    float lerp = 0.0f;
    while (lerp < 1.0f) {
        lerp = std::min(1.0f, lerp + Time::DeltaTime() * speed);
        if (!target) co_return;
        const Quat turn = AngleAxis(90.0f * lerp * (2.0f - lerp), axis);
        target->SetPosition(edge + turn * offset);
        target->SetRotation(turn * initRot);
        co_await NextFrame{};
    }
}
}  // namespace

void ShootingTarget::OnCreate() {
    // A hit flashes the target's own material: copied now, while its row is made, not at the hit.
    if (MeshRenderer* body = gameObject().GetComponent<MeshRenderer>()) body->material();
}

void ShootingTarget::OnStart() {
    baseScale_ = transform().localScale();
    basePosition_ = transform().localPosition();
    baseRotation_ = transform().localRotation();
    started_ = true;
}

void ShootingTarget::OnEnable() {
    if (!started_ || !knocked) return;
    knocked = false;
    transform().SetLocalPosition(basePosition_);
    transform().SetLocalRotation(baseRotation_);
    transform().SetLocalScale(baseScale_);
    if (Collider* c = gameObject().GetComponent<Collider>()) c->SetEnabled(true);
}

void ShootingTarget::OnTriggerEnter(Collider& other) {
    if (knocked) return;
    if (other.gameObject().CompareTag("Player")) {
        KnockOver(other.gameObject());
        return;
    }
    if (!other.gameObject().CompareTag("Bullet")) return;
    Bullet* bullet = other.gameObject().GetComponent<Bullet>();
    if (!bullet) return;
    bullet->Deactivate(false);
    ++hits;
    onHit.Raise(gameObject());
    // Pulses read the base scale kept at the start, so rapid hits never make the target grow.
    StartRoutine(ExtensionMethod::BlinKFlash(&transform(), 4.0f, maxFlash));
    StartRoutine(ExtensionMethod::BlewUpScale(&transform(), baseScale_, swell, 4.0f));
}

void ShootingTarget::KnockOver(const SceneObject& player) {
    knocked = true;
    // Off at once: the avatar's aim and its bullets pass over a fallen target.
    if (Collider* c = gameObject().GetComponent<Collider>()) c->SetEnabled(false);
    // Shoved aside, away from the avatar, about the bottom edge of the unit box the target's
    // scale stretches on that side.
    const float side = player.transform().position().x > transform().position().x ? -1.0f : 1.0f;
    const Vec3 size = transform().lossyScale();
    const Quat rot = transform().rotation();
    const Vec3 edge = transform().position() + rot * Vec3(side * 0.5f * size.x, -0.5f * size.y, 0.0f);
    StartRoutine(TipOver(&transform(), edge, rot * Vec3(0.0f, 0.0f, -side), rot, knockSpeed));
}

void ShootingTarget::Describe(Description<ShootingTarget>& d) {
    d.Field("maxFlash", &ShootingTarget::maxFlash);
    d.Field("swell", &ShootingTarget::swell);
    d.Field("knockSpeed", &ShootingTarget::knockSpeed);
    d.State("hits", &ShootingTarget::hits);
    d.State("knocked", &ShootingTarget::knocked);
    d.Field("onHit", &ShootingTarget::onHit);
}

}  // namespace game
