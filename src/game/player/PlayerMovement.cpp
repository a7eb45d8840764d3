/*
 * Drives the avatar each frame while the game is playing and no station holds it: one movement
 * step, then a check whether to fire. The position lives in pos and is copied to the transform, so
 * code that moves the transform directly must keep Move from running or hand its result back to
 * pos. A shot is a loop through the gun: Shoot clears canShoot and starts the animation, whose
 * event reaches ReleaseBullet, which launches a bullet and sets canShoot again. Spent bullets come
 * back through inactiveBullets.
 */
#include "game/player/PlayerMovement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/routine/Waits.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/flow/GameManager.h"
#include "game/items/ColorFiller.h"
#include "game/player/Bullet.h"
#include "game/player/GunController.h"
#include "game/stations/InteractionHandler.h"
#include "game/toolkit/ExtensionMethod.h"
#include "game/toolkit/GameMath.h"
#include "game/toolkit/Pool.h"

namespace game {
using namespace engine;

namespace {
constexpr float kLeanDegrees = 30.0f;
constexpr float kTurnDegreesPerSecond = 100.0f;
// Axis units per second: a drag needs a quarter of a second from rest to full deflection.
constexpr float kTouchAxisRate = 4.0f;
constexpr float kCastRadius = 0.2f;

// A free function, not a member: the hop runs on another component (the box the avatar hit),
// so it must not hold the avatar by a raw pointer.
Routine Hop(Ref<Transform> avatar) {
    if (!avatar) co_return;
    const Vec3 s = avatar->position();
    float l = 0.0f;
    while (l < 1.0f) {
        l += 2.0f * Time::DeltaTime();
        const float p = std::sin(l * kPi);
        // The sine shapes the arc's end point, and the step below scales it by l again. Halfway,
        // at l = 0.5, the end point is 2 up and 3 back, so the avatar stands 1 up and 1.5 back.
        const Vec3 arcEnd = s + Vec3(0, 0, -1) * 3.0f + Vec3(0, 1, 0) * 2.0f * p;
        if (!avatar) co_return;
        avatar->SetPosition(s + (arcEnd - s) * Clamp01(l));
        co_await EndOfFrame{};
    }
}
Routine ToStation(Ref<PlayerMovement> self, Ref<InteractionHandler> interHan, bool switchOn) {
    if (!self) co_return;
    // Set before the walk starts, because Move would otherwise write pos over the walk's position
    // every frame.
    self->ironControlled = switchOn;
    if (self->gunCon) self->gunCon->gameObject().SetActive(!switchOn);
    if (!switchOn) {
        // Inside the station only the transform moved, so pos still holds the place of entry.
        // Taking x and z prevents a jump back there; y is left alone, which restores the run
        // height.
        const Vec3 p = self->transform().position();
        self->pos.x = p.x;
        self->pos.z = p.z;
        co_return;
    }
    if (!interHan) co_return;
    const Curve* curve = PopCurve();
    Routine walk = ExtensionMethod::MoveObject(&self->transform(), interHan->transform().position(),
                                               self->transform().rotation(), 4.0f, true, curve, false);
    co_await std::move(walk);
    // Either object may have been destroyed during the walk, so both are tested again.
    if (!self || !interHan) co_return;
    self->StartRoutine(interHan->StartMassage());
}
}  // namespace

void PlayerMovement::OnCreate() {
    instance = this;
    speedMul = 1.0f;
    followPlayers.clear();
    // Room in the line for every bottle that exists (bottles made later add their own), so that
    // a hop never grows it mid-run, while an avatar in a level without bottles holds none.
    size_t bottles = 0;
    for (const ColorFiller* bottle : Scene::All<ColorFiller>()) bottles += bottle ? 1 : 0;
    followPlayers.reserve(bottles);
    canShoot = true;
    // A step of 0 shows the gun at the current index, clamped to the list.
    ChangeGun(0);
}

void PlayerMovement::OnStart() {
    pos = transform().position();
    inactiveBullets.clear();
    // Adds 1 to the configured rate and brings it within its limits: 0 with limits 2 and 6 becomes
    // 2. Skipping the change keeps the starting gun.
    SetSpeed(1.0f, true);
    SetRange(1.0f, true);
}

void PlayerMovement::OnUpdate() {
    if (!GameManager::instance || GameManager::instance->gameState != GameState::Playing || ironControlled) return;
    Move();
    // The wait counts from the last release, not from the trigger: at 4 shots per second it is
    // 0.25 s. canShoot covers the time in between, while a started shot has not yet released its
    // bullet.
    if (Time::SinceLevelLoad() - lastShoot > 1.0f / bulletData.curSpeed && canShoot) AutoShoot();
}

void PlayerMovement::Move() {
    const float dt = Time::DeltaTime();
    // Both inputs add up, so a key and a drag in the same direction steer faster than either
    // alone.
    const float h = Input::GetAxis("Horizontal") + GetTouchAxis();
    pos += Vec3(1, 0, 0) * h * horSpeed * dt;
    pos += Vec3(0, 0, 1) * verSpeed * speedMul * dt;
    // The clamp acts on pos itself, so pushing against the edge stores up nothing and the way back
    // starts at once.
    pos.x = ClampMinFirst(pos.x, -boundaryX, boundaryX);
    transform().SetPosition(pos);

    // Only keys and sticks lean the avatar; a drag steers it without turning.
    targetRot = AngleAxis(Input::GetAxis("Horizontal") * kLeanDegrees, Vec3(0, 1, 0));
    transform().SetRotation(RotateTowards(transform().rotation(), targetRot, kTurnDegreesPerSecond * dt));
    // Used up by this step: a ramp has to set the factor again for every frame it should last.
    speedMul = 1.0f;
}

float PlayerMovement::GetTouchAxis() {
    const float step = kTouchAxisRate * Time::DeltaTime();
    if (Input::TouchCount() > 0) {
        // With touchDeltaX = 50, a finger moving 25 pixels in a frame aims for 0.5. A fast swipe
        // can aim beyond 1, hence the clamp on the result.
        const float target = Input::GetTouch(0).deltaPosition.x / touchDeltaX;
        touchAcc = std::clamp(MoveTowards(touchAcc, target, step), -1.0f, 1.0f);
    } else {
        touchAcc = MoveTowards(touchAcc, 0.0f, step);
    }
    return touchAcc;
}

Routine PlayerMovement::DieJump() { return Hop(&transform()); }

Routine PlayerMovement::MoveToPiping(Ref<InteractionHandler> interHan, bool switchOn) {
    return ToStation(this, interHan, switchOn);
}

void PlayerMovement::ChangeGun(int ind) {
    if (guns.empty()) return;
    if (gunCon) gunCon->gameObject().SetActive(false);
    // The sum is made in 64 bits so that a large step cannot overflow before the clamp. With three
    // guns, a step of 1 from index 2 stays at 2, and the same gun is shown and spun again.
    curGunInd = int(std::clamp<int64_t>(int64_t(curGunInd) + ind, 0, int64_t(guns.size()) - 1));
    gunCon = guns[size_t(curGunInd)];
    if (!gunCon) return;
    gunCon->gameObject().SetActive(true);
    // The gun just hidden may have been in mid-shot, and its release event may then never come;
    // without this the new gun could stay blocked.
    canShoot = true;
    const Curve* curve = PopCurve();
    StartRoutine(ExtensionMethod::Roll(&gunCon->transform(), AngleAxis(180.0f, Vec3(0, 1, 0)), Vec3(0, 1, 0), 2.0f,
                                       curve, true, true));
}

void PlayerMovement::SetSpeed(float speedInc, bool skipChange) {
    bulletData.curSpeed = ClampMinFirst(bulletData.curSpeed + speedInc, bulletData.minSpeed, bulletData.maxSpeed);
    // The sign alone picks the direction, and 0 counts as up. The gun steps even when the rate was
    // already at its limit.
    if (!skipChange) ChangeGun(speedInc >= 0.0f ? 1 : -1);
}

void PlayerMovement::SetRange(float rangeInc, bool skipChange) {
    bulletData.range = ClampMinFirst(bulletData.range + rangeInc, bulletData.minRange, bulletData.maxRange);
    // Range and rate share one gun index, so an upgrade of each moves two places along the list.
    if (!skipChange) ChangeGun(rangeInc >= 0.0f ? 1 : -1);
}

void PlayerMovement::AutoShoot() {
    const Vec3 origin = transform().position();
    const Vec3 ahead(0, 0, 1);
    // Targets are tested first, so one in reach is fired at even with a station close ahead. With
    // nothing ahead at all the avatar still fires.
    if (Physics::SphereCast(origin, kCastRadius, ahead, bulletData.range + 1.0f, shootingLayer)) {
        Shoot();
        return;
    }
    if (Physics::SphereCast(origin, kCastRadius, ahead, interAvoidanceDis, interactionLayer)) return;
    Shoot();
}

void PlayerMovement::Shoot() {
    canShoot = false;
    if (gunCon) gunCon->Shoot();
}

void PlayerMovement::ReleaseBullet() {
    lastShoot = Time::SinceLevelLoad();
    Bullet* bullet = TakeFront(inactiveBullets);
    if (bullet) {
        bullet->gameObject().SetActive(true);
    } else if (bulletObj) {
        SceneObject& clone = Scene::Clone(*bulletObj, transform().position(), bulletObj->transform().rotation());
        MakeRoomForOneMore(inactiveBullets);
        bullet = clone.GetComponent<Bullet>();
        clone.transform().SetParent(bulletContainer.Get(), true);
        // Needed for clones only: a pooled bullet keeps the record from its own cloning.
        if (bullet) bullet->bulletData = RecordPtr<BulletData>(&bulletData, *this);
    }
    canShoot = true;
    // Comes last for both kinds of bullet. It also resets the point from which the flown range is
    // measured, which in a pooled bullet is still that of its previous flight.
    if (bullet) bullet->SetStartPos(transform().position() + bulletOffset);
}

void PlayerMovement::AddModel(ColorFiller* bottle) {
    followPlayers.push_back(bottle);
    FollowPlayer();
}

void PlayerMovement::FollowPlayer() {
    // Only the target's x is set, and bottles that no longer exist are skipped.
    for (const Ref<ColorFiller>& bottle : followPlayers)
        if (bottle) bottle->tarPos.x = -walkDisX;
}

void PlayerMovement::Describe(Description<PlayerMovement>& d) {
    d.Field("bulletData", &PlayerMovement::bulletData);
    d.Field("horSpeed", &PlayerMovement::horSpeed);
    d.Field("verSpeed", &PlayerMovement::verSpeed);
    d.Field("walkDisX", &PlayerMovement::walkDisX);
    d.Field("boundaryX", &PlayerMovement::boundaryX);
    d.Field("touchDeltaX", &PlayerMovement::touchDeltaX);
    d.Field("bulletContainer", &PlayerMovement::bulletContainer);
    d.Field("bulletObj", &PlayerMovement::bulletObj);
    d.Field("shootingLayer", &PlayerMovement::shootingLayer);
    d.Field("bulletOffset", &PlayerMovement::bulletOffset);
    d.Field("interactionLayer", &PlayerMovement::interactionLayer);
    d.Field("guns", &PlayerMovement::guns);
    d.Field("interAvoidanceDis", &PlayerMovement::interAvoidanceDis);
    d.Field("pos", &PlayerMovement::pos);
    d.Field("followPlayers", &PlayerMovement::followPlayers);
    d.Field("inactiveBullets", &PlayerMovement::inactiveBullets);
    d.Field("speedMul", &PlayerMovement::speedMul);
    d.Field("gunCon", &PlayerMovement::gunCon);
    d.Field("touchAcc", &PlayerMovement::touchAcc);
    d.Field("lastShoot", &PlayerMovement::lastShoot);
    d.Field("ironControlled", &PlayerMovement::ironControlled);
    d.Field("targetRot", &PlayerMovement::targetRot);
    d.Field("canShoot", &PlayerMovement::canShoot);
    d.Field("curGunInd", &PlayerMovement::curGunInd);
    d.Operation("ReleaseBullet", &PlayerMovement::ReleaseBullet);
}

}  // namespace game
