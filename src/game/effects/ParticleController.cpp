/*
 * Shows cash popups from a pool: a request takes the front idle popup or clones the template,
 * activates it, has it place itself and start drifting, then raises the popup event.
 */
#include "game/effects/ParticleController.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/effects/CashHandler.h"
#include "game/toolkit/Pool.h"

namespace game {
using namespace engine;

void ParticleController::OnCreate() {
    instance = this;
    inactiveCash.clear();
}

void ParticleController::SpawnPar(Vec3 pos, const std::string& powerVal) {
    CashHandler* popup = TakeFront(inactiveCash);
    if (!popup) {
        // With neither an idle popup nor a template, nothing appears and no event is raised.
        if (!cashupObj) return;
        popup = Scene::Clone(*cashupObj, &transform(), false).GetComponent<CashHandler>();
        // The clone itself is not listed here; it joins the list when its drift ends.
        MakeRoomForOneMore(inactiveCash);
        if (!popup) return;
    }
    popup->gameObject().SetActive(true);
    popup->SpawnPar(pos + Vec3(0.0f, 0.2f, 0.0f), powerVal);
    onPopup.Raise(gameObject());
}

void ParticleController::Describe(Description<ParticleController>& d) {
    d.Field("inactiveCash", &ParticleController::inactiveCash);
    d.Field("cashupObj", &ParticleController::cashupObj);
    d.Field("onPopup", &ParticleController::onPopup);
}

}  // namespace game
