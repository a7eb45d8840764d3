#include "game/items/ShootingTarget.h"

#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"
#include "game/player/Bullet.h"
#include "game/toolkit/ExtensionMethod.h"

namespace game {

void ShootingTarget::OnStart() { baseScale_ = transform().localScale(); }

void ShootingTarget::OnTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Bullet")) return;
    Bullet* bullet = other.gameObject().GetComponent<Bullet>();
    if (!bullet) return;
    bullet->Deactivate(false);
    ++hits;
    // Pulses read the base scale kept at the start, so rapid hits never make the target grow.
    StartRoutine(ExtensionMethod::BlinKFlash(&transform(), 4.0f, maxFlash));
    StartRoutine(ExtensionMethod::BlewUpScale(&transform(), baseScale_, swell, 4.0f));
}

void ShootingTarget::Describe(engine::Description<ShootingTarget>& d) {
    d.Field("maxFlash", &ShootingTarget::maxFlash);
    d.Field("swell", &ShootingTarget::swell);
    d.State("hits", &ShootingTarget::hits);
}

}  // namespace game
