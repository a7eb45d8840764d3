#include "game/flow/GameManager.h"

#include "engine/core/ServicesKit.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/TextLabel.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"

namespace game {

void GameManager::OnCreate() {
    instance = this;
    diamondImgs.clear();
    engine::ServicesKit::Setup();
    engine::Time::SetTargetFrameRate(30);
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
