// One gun model of the avatar. Its fire animation, started by the "Shoot" trigger, must call
// ReleaseBullet once per shot, at the moment the bullet leaves the barrel.
#pragma once

#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Animator;
}

namespace game {

class GunController : public engine::Component {
public:
    engine::Ref<engine::Animator> gunAnim;

    /// Fires the animator trigger "Shoot".
    void Shoot();
    /// Hands the shot to the avatar; called by the fire animation's event.
    void ReleaseBullet();

    static void Describe(engine::Description<GunController>& d);
};

}  // namespace game
