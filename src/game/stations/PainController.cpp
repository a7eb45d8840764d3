/*
 * Adds up healing for one spot and shows it as a fading sprite. OnCreate fetches the collider and
 * renderer from the spot's own object; either may be absent, and Heal still keeps count and raises
 * onHeal on each call.
 */
#include "game/stations/PainController.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/SceneObject.h"

namespace game {
using namespace engine;

void PainController::OnCreate() {
    coll = gameObject().GetComponent<Collider>();
    SetSprRen();
}

void PainController::SetSprRen() { sprRen = gameObject().GetComponent<SpriteRenderer>(); }

void PainController::Heal(float healPt) {
    healVal += healPt;
    if (healVal >= 1.0f) {
        if (coll) coll->SetEnabled(false);
        if (sprRen) sprRen->SetEnabled(false);
    }
    // Clamped after the test: 0.9 + 0.3 gives 1.2, which switches the spot off, then is stored as
    // 1 with alpha 0.
    healVal = std::clamp(healVal, 0.0f, 1.0f);
    if (sprRen) sprRen->color = Color(1.0f, 1.0f, 1.0f, 1.0f - healVal);
    onHeal.Raise(gameObject(), healVal);
}

void PainController::Describe(Description<PainController>& d) {
    d.State("healVal", &PainController::healVal);
    d.State("sprRen", &PainController::sprRen);
    d.State("coll", &PainController::coll);
    d.Field("onHeal", &PainController::onHeal);
}

}  // namespace game
