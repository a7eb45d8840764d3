/*
 * Takes a touching bottle out of play: its entry in the avatar's followPlayers is erased first,
 * then its object is deactivated and onCollect is raised.
 */
#include "game/items/BottleCollector.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"
#include "game/items/ColorFiller.h"
#include "game/player/PlayerMovement.h"

namespace game {
using namespace engine;

void BottleCollector::OnTriggerEnter(Collider& other) {
    ColorFiller* bottle = other.gameObject().GetComponent<ColorFiller>();
    if (!bottle) return;
    // Without an avatar, or for a bottle that is not in its line, only the erase is skipped.
    if (PlayerMovement* avatar = PlayerMovement::instance.Get()) {
        auto& line = avatar->followPlayers;
        const auto it = std::find_if(line.begin(), line.end(), [&](const Ref<ColorFiller>& b) { return b == bottle; });
        if (it != line.end()) line.erase(it);
    }
    bottle->gameObject().SetActive(false);
    onCollect.Raise(gameObject());
}

void BottleCollector::Describe(Description<BottleCollector>& d) { d.Field("onCollect", &BottleCollector::onCollect); }

}  // namespace game
