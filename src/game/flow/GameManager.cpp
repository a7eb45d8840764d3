#include "game/flow/GameManager.h"

#include "engine/core/ServicesKit.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/TextLabel.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "game/flow/UIManager.h"
#include "game/stations/InteractionArea.h"
#include "game/stations/InteractionHandler.h"

namespace game {

void GameManager::OnCreate() {
    instance = this;
    diamondImgs.clear();
    engine::ServicesKit::Setup();
    engine::Time::SetTargetFrameRate(30);
}

void GameManager::OnStart() { UpdateInteraction(0); }

void GameManager::UpdateInteraction(int updateInd) {
    if (interactionAreas.empty() || !interactionAreas[0] || !interactionAreas[0]->gameObject().activeInHierarchy())
        return;
    curInterInd += updateInd;
    // After the last station the controller stays where it is, its phase unchanged.
    if (curInterInd >= int(interactionAreas.size())) return;
    if (!interactionHan) return;
    const engine::Ref<InteractionArea>& area = interactionAreas[size_t(curInterInd)];
    interactionHan->SetInterParent(area);
    interactionHan->interPhase = InteractionHandler::InteractionPhase(int(interactionHan->interPhase) + 1);
    if (area) area->interactionHan = interactionHan;
}

void GameManager::SetInteractionCam(bool switchOn) {
    if (normalCam) normalCam->SetActive(!switchOn);
    if (interactionCam) interactionCam->SetActive(switchOn);
}

void GameManager::GameCompleted(bool success, float delay) {
    gameState = success ? GameState::Completed : GameState::Failed;
    if (UIManager::instance) StartRoutine(UIManager::instance->ShowCompleted(success, delay));
}

void GameManager::Describe(engine::Description<GameManager>& d) {
    d.Field("popCurve", &GameManager::popCurve);
    d.Field("normalCam", &GameManager::normalCam);
    d.Field("interactionCam", &GameManager::interactionCam);
    d.Field("gameState", &GameManager::gameState);
    d.Field("skipZ", &GameManager::skipZ);
    d.Field("skipStartZ", &GameManager::skipStartZ);
    d.Field("skipEndZ", &GameManager::skipEndZ);
    d.Field("mulMat", &GameManager::mulMat);
    d.Field("mulHeaderMat", &GameManager::mulHeaderMat);
    d.Field("interactionAreas", &GameManager::interactionAreas);
    d.Field("interactionHan", &GameManager::interactionHan);
    d.Field("depopCurve", &GameManager::depopCurve);
    d.Field("diamondImg", &GameManager::diamondImg);
    d.Field("diamondImgCon", &GameManager::diamondImgCon);
    d.Field("diamondScr", &GameManager::diamondScr);
    d.Field("tardiamondIcon", &GameManager::tardiamondIcon);
    d.Field("canvasScaler", &GameManager::canvasScaler);
    d.Field("oilMat", &GameManager::oilMat);
    d.Field("diamondImgs", &GameManager::diamondImgs);
    d.Field("curInterInd", &GameManager::curInterInd);
    d.Field("totalDiamonds", &GameManager::totalDiamonds);
}

}  // namespace game
