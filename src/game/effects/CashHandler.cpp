/*
 * Plays one cash popup from placement to return. Spawning sets the text and position and starts a
 * routine, which moves the popup once per frame, holds its colours opaque, and at the end puts it
 * in the controller's idle list and deactivates it.
 */
#include "game/effects/CashHandler.h"

#include "engine/core/Time.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextLabel.h"
#include "engine/routine/Waits.h"
#include "engine/scene/SceneObject.h"
#include "game/effects/ParticleController.h"

namespace game {
using namespace engine;

namespace {
constexpr float kDriftSpeed = 2.0f;
constexpr float kShowSeconds = 0.5f;

Routine Drift(Ref<CashHandler> self) {
    if (!self) co_return;
    const float startTime = Time::Elapsed();
    self->transform().Translate(Vec3(0, 0, 1) * kDriftSpeed * Time::DeltaTime());
    co_await EndOfFrame{};
    // Tested again after every wait, because the popup may have been destroyed in the meantime.
    while (self) {
        // Strictly greater: checks at 0.2 and 0.4 s drift on, and one at 0.6 s ends it.
        if (Time::Elapsed() - startTime > kShowSeconds) {
            if (ParticleController::instance) ParticleController::instance->inactiveCash.push_back(self);
            self->gameObject().SetActive(false);
            co_return;
        }
        if (self->coinImg) self->coinImg->color = Color(1.0f);
        if (self->cashTxt) self->cashTxt->color = Color(Vec3(self->orgCol), 1.0f);
        self->transform().Translate(Vec3(0, 0, 1) * kDriftSpeed * Time::DeltaTime());
        co_await EndOfFrame{};
    }
}
}  // namespace

void CashHandler::SpawnPar(Vec3 pos, const std::string& val) {
    if (cashTxt) cashTxt->text = val;
    transform().SetPosition(pos);
    StartRoutine(MoveUp());
    // Setting the colour and coin after the start is in time, as the drift reads them only after
    // its first wait.
    if (cashTxt) orgCol = cashTxt->color;
    coinImg = gameObject().GetComponentInChildren<SpriteRenderer>();
}

Routine CashHandler::MoveUp() { return Drift(this); }

void CashHandler::Describe(Description<CashHandler>& d) {
    d.Field("cashTxt", &CashHandler::cashTxt);
    d.State("coinImg", &CashHandler::coinImg);
    d.State("orgCol", &CashHandler::orgCol);
}

}  // namespace game
