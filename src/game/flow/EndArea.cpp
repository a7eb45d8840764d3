/*
 * Puts up the boxes at the finish and moves the finish ahead of the track as platforms are laid.
 * Creation publishes the instance and starts the building routine, which goes on by itself over
 * the next frames while OnUpdate shifts the whole area. Neither has to wait for the other, since
 * boxes are placed in local coordinates under a container that is expected to move with the area.
 */
#include "game/flow/EndArea.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/anim/ParticleEffect.h"
#include "engine/routine/Waits.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/flow/GameManager.h"
#include "game/items/ColorFiller.h"
#include "game/track/SpawnController.h"

namespace game {
using namespace engine;

namespace {
constexpr int kBoxesPerLine = 3;
}

void EndArea::OnCreate() {
    instance = this;
    StartRoutine(SpawnChestBox());
}

Routine EndArea::SpawnChestBox() {
    for (int i = 0; i < chestboxCols; ++i) {
        co_await EndOfFrame{};
        // Checked again after each wait, as the template can go away between frames; building then
        // stops with the lines made so far.
        if (!chestboxObj) co_return;
        // With 3 boxes j takes -1, 0 and 1, which centres the line. The count must be odd: 4 would
        // give -2 to 2, five boxes.
        for (int j = -(kBoxesPerLine / 2); j <= kBoxesPerLine / 2; ++j) {
            SceneObject& clone = Scene::Clone(*chestboxObj, chestBoxContainer.Get(), false);
            clone.transform().SetLocalPosition(Vec3(chestInitPos.x + chestboxDis.x * float(j), chestInitPos.y,
                                                    chestInitPos.z + chestboxDis.z * float(i)));
            if (ColorFiller* box = clone.GetComponent<ColorFiller>()) {
                // Summed in 64 bits because int would overflow: a start and a step of 1000000000
                // reach 3000000000 at i = 2, which is then clamped to 2147483647.
                const int64_t strength = int64_t(initChestStrength) + int64_t(strengthInc) * i;
                box->SetStrength(int(std::clamp<int64_t>(strength, INT_MIN, INT_MAX)), j);
            }
        }
    }
}

void EndArea::OnUpdate() {
    if (!GameManager::instance || GameManager::instance->gameState != GameState::Playing || !platformSpawner) return;
    const float z = platformSpawner->nextPos.z + platformOffsetZ;
    endCheckPos = z;
    const Vec3 here = transform().position();
    transform().SetPosition(Vec3(here.x, here.y, z));
}

void EndArea::GameCompleted() {
    if (GameManager::instance && GameManager::instance->normalCam) GameManager::instance->normalCam->SetActive(false);
    if (endCam) endCam->SetActive(true);
    if (confettiFX) confettiFX->Play();
}

void EndArea::Describe(Description<EndArea>& d) {
    d.Field("platformSpawner", &EndArea::platformSpawner);
    d.Field("platformOffsetZ", &EndArea::platformOffsetZ);
    d.Field("confettiFX", &EndArea::confettiFX);
    d.Field("chestboxObj", &EndArea::chestboxObj);
    d.Field("chestboxCols", &EndArea::chestboxCols, {0, kMaxLines});
    d.Field("chestBoxContainer", &EndArea::chestBoxContainer);
    d.Field("chestboxDis", &EndArea::chestboxDis);
    d.Field("chestInitPos", &EndArea::chestInitPos);
    d.Field("initChestStrength", &EndArea::initChestStrength, {-kMaxStrength, kMaxStrength});
    d.Field("strengthInc", &EndArea::strengthInc, {-kMaxStrength, kMaxStrength});
    d.Field("endCam", &EndArea::endCam);
    d.Field("endCheckPos", &EndArea::endCheckPos);
    d.Operation("GameCompleted", &EndArea::GameCompleted);
}

}  // namespace game
