/*
 * Retires a track object once the avatar has left it behind. OnStart finds the avatar, OnUpdate
 * compares depths while the game is playing, and Deactivate hands the object to the pool from
 * which the spawner takes it again.
 */
#include "game/track/AutoDestruct.h"

#include <algorithm>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerMovement.h"

namespace game {
using namespace engine;

namespace {
constexpr float kDefaultDestructionDis = 20.0f;
}

void AutoDestruct::OnStart() {
    player = PlayerMovement::instance ? &PlayerMovement::instance->transform() : nullptr;
    if (destructionDis == 0.0f) destructionDis = kDefaultDestructionDis;
}

void AutoDestruct::OnUpdate() {
    if (!player) return;
    const GameManager* manager = GameManager::instance.Get();
    if (!manager || manager->gameState != GameState::Playing) return;
    // With a distance of 20 and the avatar at z = 100, an object at 80 stays and one at 79.9 goes.
    if (transform().position().z - player->position().z < -destructionDis) Deactivate();
}

void AutoDestruct::Deactivate() {
    if (!poolList) {
        Scene::Destroy(gameObject());
        return;
    }
    Transform* self = &transform();
    // A second entry would let the pool hand out the same object twice.
    const bool pooled =
        std::any_of(poolList->begin(), poolList->end(), [self](const Ref<Transform>& t) { return t.Get() == self; });
    if (pooled) return;
    poolList->push_back(self);
    gameObject().SetActive(false);
}

void AutoDestruct::Describe(Description<AutoDestruct>& d) {
    // The pool belongs to the spawner: no file names it and a clone starts without one.
    d.State("poolList", &AutoDestruct::poolList);
    d.Field("destructionDis", &AutoDestruct::destructionDis);
    d.State("player", &AutoDestruct::player);
}

}  // namespace game
