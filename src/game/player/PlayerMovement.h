// The avatar: runs along +Z on its own, is steered within a band by drag or the "Horizontal"
// axis, leans into key steering, fires on its own through its active gun, and ends the run
// with a hop back. Other components reach it through `instance`.
#pragma once

#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "game/player/BulletData.h"

namespace game {

class Bullet;
class ColorFiller;
class GunController;
class InteractionHandler;

class PlayerMovement : public engine::Component {
public:
    static inline engine::Ref<PlayerMovement> instance;

    BulletData bulletData;
    /// Sideways speed at full deflection of one input, units per second.
    float horSpeed = 0.0f;
    float verSpeed = 0.0f;
    /// The follower line's side lane lies at x = -walkDisX.
    float walkDisX = 0.0f;
    /// x stays within [-boundaryX, boundaryX].
    float boundaryX = 0.0f;
    /// Finger movement in pixels per frame that counts as full deflection.
    float touchDeltaX = 1.0f;
    engine::Ref<engine::Transform> bulletContainer;
    engine::Ref<engine::SceneObject> bulletObj;
    engine::LayerMask shootingLayer;
    engine::Vec3 bulletOffset{0.0f};
    engine::LayerMask interactionLayer;
    /// In upgrade order.
    std::vector<engine::Ref<GunController>> guns;
    /// A station closer than this ahead holds the fire (unless a target is in range).
    float interAvoidanceDis = 0.0f;

    /// Where the avatar is; every movement step writes it to the transform.
    engine::Vec3 pos{0.0f};
    /// The follower line: bottles on the side lane in arrival order (once per hop each).
    std::vector<engine::Ref<ColorFiller>> followPlayers;
    std::vector<engine::Ref<Bullet>> inactiveBullets;
    /// Forward speed factor for the next movement step only (a ramp sets it).
    float speedMul = 1.0f;
    engine::Ref<GunController> gunCon;
    /// Smoothed touch axis in [-1, 1].
    float touchAcc = 0.0f;
    /// Time since the level loaded at the last bullet release.
    float lastShoot = 0.0f;
    /// A station steers the avatar while set.
    bool ironControlled = false;
    engine::Quat targetRot{1.0f, 0.0f, 0.0f, 0.0f};
    /// False from a shot's start until its bullet is released.
    bool canShoot = true;
    int curGunInd = 0;

    void Move();
    /// Advances the smoothed touch axis by one frame and returns it.
    float GetTouchAxis();
    /// The end hop: 3 units back along -Z in an arc 2 high, about half a second.
    engine::Routine DieJump();

    /// Steps `ind` places along `guns` (clamped) and shows the new gun with a spin.
    void ChangeGun(int ind);
    void SetSpeed(float speedInc, bool skipChange);
    void SetRange(float rangeInc, bool skipChange);
    /// The target check: two sphere casts ahead decide whether to fire.
    void AutoShoot();
    void Shoot();
    /// Puts a bullet (pooled, else cloned) at the muzzle and sends it off.
    void ReleaseBullet();

    /// Takes the avatar into a station (`switchOn`: steering and firing off, gun hidden, a
    /// quarter-second walk to the controller, then the controller's StartMassage on the avatar)
    /// or gives it back to the run, which goes on from its current x and z at its run height.
    engine::Routine MoveToPiping(engine::Ref<InteractionHandler> interHan, bool switchOn);

    /// Appends a bottle that has landed on the side lane to the follower line and lines it up.
    void AddModel(ColorFiller* bottle);
    /// Points every follower at the side lane, x = -walkDisX.
    void FollowPlayer();

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    static void Describe(engine::Description<PlayerMovement>& d);
};

}  // namespace game
