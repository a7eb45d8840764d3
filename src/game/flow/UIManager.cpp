#include "game/flow/UIManager.h"

#include "engine/level/LevelManager.h"
#include "engine/routine/Waits.h"
#include "engine/ui/CanvasGroup.h"
#include "game/flow/GameManager.h"
#include "game/toolkit/ExtensionMethod.h"

namespace game {
using namespace engine;

namespace {
constexpr float kFadeSpeed = 2.0f;

// Free, holding the manager by Ref: the wait belongs to whoever started it (the game manager),
// and the panel manager may be gone by the time it ends.
Routine ShowAfter(Ref<UIManager> ui, bool success, float delay) {
    co_await Seconds{delay};
    if (!ui) co_return;
    const Curve* curve = PopCurve();
    (success ? ui->onSuccessShown : ui->onFailShown).Raise(ui->gameObject());
    ui->StartRoutine(
        ExtensionMethod::OpenCanvasGroup(success ? ui->successGroup : ui->failGroup, kFadeSpeed, true, curve));
}
}  // namespace

void UIManager::OnCreate() { instance = this; }

Routine UIManager::ShowCompleted(bool success, float delay) { return ShowAfter(this, success, delay); }

void UIManager::Next() { LevelManager::LoadLevel(0); }

void UIManager::Describe(Description<UIManager>& d) {
    d.Field("successGroup", &UIManager::successGroup);
    d.Field("failGroup", &UIManager::failGroup);
    d.Operation("Next", &UIManager::Next);
    d.Field("onSuccessShown", &UIManager::onSuccessShown);
    d.Field("onFailShown", &UIManager::onFailShown);
}

}  // namespace game
