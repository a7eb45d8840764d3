/*
 * Splits a shot in two: Shoot only starts the animation, and the avatar launches the bullet when
 * the animation's event comes back through ReleaseBullet, if an avatar exists.
 */
#include "game/player/GunController.h"

#include "engine/anim/Animator.h"
#include "game/player/PlayerMovement.h"

namespace game {

void GunController::Shoot() {
    if (gunAnim) gunAnim->SetTrigger("Shoot");
}

void GunController::ReleaseBullet() {
    if (PlayerMovement::instance) PlayerMovement::instance->ReleaseBullet();
}

void GunController::Describe(engine::Description<GunController>& d) {
    d.Field("gunAnim", &GunController::gunAnim);
    d.Operation("Shoot", &GunController::Shoot);
    d.Operation("ReleaseBullet", &GunController::ReleaseBullet);
}

}  // namespace game
