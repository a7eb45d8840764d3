/*
 * Hands the treatment controller from station to station, swaps the cameras, ends the run and
 * keeps the diamond count with its flying icons. OnStart serves the current station, and later
 * calls to UpdateInteraction move on from there. A diamond icon goes in a circle: IncreaseDiamond
 * takes it from diamondImgs or clones it, and MoveDiamondAnch flies it and puts it back. While in
 * flight it is not in that list, so a second pickup cannot take the same icon.
 */
#include "game/flow/GameManager.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/TextLabel.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/ServicesKit.h"
#include "game/flow/UIManager.h"
#include "game/player/PlayerMovement.h"
#include "game/stations/InteractionArea.h"
#include "game/stations/InteractionHandler.h"
#include "game/toolkit/ExtensionMethod.h"
#include "game/toolkit/Pool.h"

namespace game {

void GameManager::OnCreate() {
    instance = this;
    // The pool starts empty whatever the level data listed, so it later holds only images that
    // MoveDiamondAnch has put back.
    diamondImgs.clear();
    ServicesKit::Setup();
    engine::Time::SetTargetFrameRate(30);
}

void GameManager::OnStart() { UpdateInteraction(0); }

void GameManager::UpdateInteraction(int updateInd) {
    if (interactionAreas.empty() || !interactionAreas[0] || !interactionAreas[0]->gameObject().activeInHierarchy())
        return;
    // The index moves before the range check, so it also counts past the end: with 3 stations, 2
    // plus 1 gives 3 and the call returns below. The 64-bit sum keeps a large step from
    // overflowing int.
    curInterInd = int(std::clamp<int64_t>(int64_t(curInterInd) + updateInd, INT_MIN, INT_MAX));
    // After the last station the controller stays where it is, its phase unchanged; a level's
    // index below the first station serves none either.
    if (curInterInd < 0 || curInterInd >= int(interactionAreas.size())) return;
    if (!interactionHan) return;
    const engine::Ref<InteractionArea>& area = interactionAreas[size_t(curInterInd)];
    interactionHan->SetInterParent(area);
    // The phase goes up by exactly one whatever updateInd is, so OnStart's call with 0 still moves
    // the controller on from its starting phase.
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

void GameManager::IncreaseDiamond(int ind) {
    engine::Ref<engine::Image> image = TakeFront(diamondImgs);
    if (!image && diamondImg) {
        image =
            engine::Scene::Clone(diamondImg->gameObject(), diamondImgCon.Get(), false).GetComponent<engine::Image>();
        // The new image is not added to the list here; it joins when its flight ends.
        MakeRoomForOneMore(diamondImgs);
    }

    totalDiamonds = int(std::clamp<int64_t>(int64_t(totalDiamonds) + ind, INT_MIN, INT_MAX));
    if (diamondScr) diamondScr->text = std::to_string(totalDiamonds);

    if (!image) return;
    engine::RectTransform* rect = image->gameObject().GetComponent<engine::RectTransform>();
    const engine::Camera* cam = engine::Camera::Main();
    // If any of these is missing, the image still sets off, from wherever it was last placed.
    if (rect && cam && PlayerMovement::instance) {
        const engine::Vec3 p = cam->WorldToScreenPoint(PlayerMovement::instance->transform().position());
        // The projection gives screen pixels; the images are placed in the canvas's reference
        // units, the same units the flight's target is turned into, so the flight starts at the
        // avatar on any screen size, not only on one of the reference size.
        const engine::Vec2 start = canvasScaler ? ExtensionMethod::ScaledScreenPos(p, canvasScaler->referenceResolution,
                                                                                   canvasScaler->matchWidthOrHeight)
                                                : engine::Vec2(p.x, p.y);
        const engine::Vec2 c = engine::Random::InsideUnitCircle();
        // Scatters the start by up to 30 canvas units around the avatar's point, so icons launched
        // together do not all begin on one spot.
        rect->SetAnchoredPosition(start + 30.0f * c);
    }
    StartRoutine(MoveDiamondAnch(image));
}

engine::Routine GameManager::MoveDiamondAnch(engine::Ref<engine::Image> diam) {
    if (!diam) co_return;
    engine::Ref<engine::RectTransform> rect = diam->gameObject().GetComponent<engine::RectTransform>();
    if (rect && tardiamondIcon && canvasScaler) {
        const engine::Vec2 target = ExtensionMethod::ScaledScreenPos(
            tardiamondIcon->position(), canvasScaler->referenceResolution, canvasScaler->matchWidthOrHeight);
        // Range leaves out its upper bound, so this is 1 or 2, and icons launched together can
        // arrive at different times.
        const int speed = engine::Random::Range(1, 3);
        // The flight gets the address of popCurve, a member, so this manager must stay alive until
        // the flight ends.
        engine::Routine flight = ExtensionMethod::MoveAnchorPos(rect, engine::Vec3(target.x, target.y, 0.0f),
                                                                float(speed), false, &popCurve);
        co_await std::move(flight);
        onDiamondArrive.Raise(gameObject());
    } else {
        // Nowhere to fly: the image goes straight back to the spares.
        diam->gameObject().SetActive(false);
    }
    // Tested again because the image can be destroyed during the flight, and a dead entry must not
    // enter the pool. Both branches end here, so a launch returns its image once, whether it flew
    // or not.
    if (diam) diamondImgs.push_back(diam);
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
    // Bounded from below only: an index past the stations is accepted, and UpdateInteraction then
    // serves none.
    d.Field("curInterInd", &GameManager::curInterInd, {.min = 0});
    d.Field("totalDiamonds", &GameManager::totalDiamonds);
    d.Operation("IncreaseDiamond", &GameManager::IncreaseDiamond);
    d.Field("onDiamondArrive", &GameManager::onDiamondArrive);
}

}  // namespace game
