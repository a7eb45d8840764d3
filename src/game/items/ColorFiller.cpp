/*
 * Drives one fillable object through one of two lives, chosen by isEndArea. On the track, OnStart
 * places it, OnUpdate slides it, and a full load or the avatar's touch sends it through
 * GoToSidePlat and MoveSideWays, after which released hands its movement back to OnUpdate. As a
 * box it stays put, and OnTriggerEnter leads to its burst or to the end of the run. SetStrength
 * has to come before OnStart, which would otherwise place the box like a track bottle and clear
 * its label.
 */
#include "game/items/ColorFiller.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/TextLabel.h"
#include "engine/routine/Waits.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/effects/ParticleSpawner.h"
#include "game/effects/RunEffects.h"
#include "game/flow/GameManager.h"
#include "game/items/SpaBottle.h"
#include "game/player/Bullet.h"
#include "game/player/PlayerMovement.h"
#include "game/toolkit/ExtensionMethod.h"
#include "game/toolkit/GameMath.h"
#include "game/toolkit/Pool.h"

namespace game {
using namespace engine;

namespace {
constexpr float kPopInc = 0.1f;
constexpr float kPopSpeed = 4.0f;
constexpr float kHopAhead = 3.0f;
constexpr float kHopSpeed = 3.0f;
constexpr float kHopHeight = 4.0f;
// A chest box of strength s takes s / 5 hits.
constexpr float kBoxFill = 5.0f;
constexpr float kEndDelay = 3.0f;

// The range is 4.5 wide with 2.5 of it at or above zero, so +1 comes up five times in nine.
int DrawDir() { return Random::Range(-2.0f, 2.5f) >= 0.0f ? 1 : -1; }

// A missing curve moves linearly, so a bottle still lands on the lane in a level without one.
float Eval(const Curve* curve, float t) { return curve ? curve->Evaluate(t) : t; }
}  // namespace

void ColorFiller::OnCreate() {
    // The result panel counts the end wall's boxes from the scene's list of fillers: the list is
    // made while the fillers are, not when the panel first shows.
    (void)Scene::All<ColorFiller>();
    // It may hop into the avatar's line: its room there is made now.
    if (PlayerMovement* avatar = PlayerMovement::instance.Get()) MakeRoomForOneMore(avatar->followPlayers);
}

void ColorFiller::OnStart() {
    spaBottle = gameObject().GetComponent<SpaBottle>();
    pos = transform().position();
    if (posSet) {
        dir = DrawDir();
    } else {
        posSet = true;
        pos.x = Random::Range(-boundaryX, boundaryX);
        const float v = Random::Value();
        isMoveable = v < 0.5f;
        if (v < 0.5f) {
            isMoveZ = Random::Value() < 0.5f;
            dir = DrawDir();
            // A slider starts in the middle fifth of its range: with boundaryX 5, a drawn x of 4
            // becomes 0.8.
            pos.x *= 0.2f;
        }
    }
    if (!isEndArea) {
        transform().SetPosition(pos);
        SetFillTxt();
    }
    // Every pop is given this scale as its base, so quick hits in a row do not build on a
    // half-finished pop.
    orgScale = transform().localScale();
    // Boxes stand where the end area put them.
    if (isEndArea) isMoveable = false;
}

void ColorFiller::OnUpdate() {
    if (isEndArea) return;
    const float dt = Time::DeltaTime();
    if (released) {
        pos.x = tarPos.x;
        pos.z += sideTrackSpeed * dt;
        // Only x and z are steered here; y is read back so that a height set elsewhere survives.
        pos.y = transform().position().y;
        transform().SetPosition(pos);
    }
    if (!isMoveable) return;
    // The drift lasts only while z is short of startMoveZ + maxZMove: a first hit at z = 10 with
    // maxZMove 2 ends it at about 12.
    SlideAndBounce(pos, dir, moveSpeed, boundaryX, isMoveZ && shooted && pos.z - startMoveZ < maxZMove, moveSpeedZ, dt);
    transform().SetPosition({pos.x, transform().position().y, pos.z});
}

void ColorFiller::OnTriggerEnter(Collider& other) {
    SceneObject& o = other.gameObject();
    if (o.CompareTag("Bullet")) {
        if (Bullet* bullet = o.GetComponent<Bullet>()) bullet->Deactivate(false);
        StartRoutine(ExtensionMethod::BlewUpScale(&transform(), orgScale, kPopInc, kPopSpeed));
        if (oilComp) return;
        // Fills before raising onHit, which passes on the new share; so on the filling hit onBurst
        // or onRelease comes ahead of onHit.
        FillCream();
        onHit.Raise(gameObject(), spaBottle ? spaBottle->fillVal : 0.0f);
        if (!shooted) {
            startMoveZ = transform().position().z;
            shooted = true;
        }
    } else if (o.CompareTag("Player")) {
        if (!isEndArea) {
            GoToSidePlat();
            return;
        }
        onPlayerHit.Raise(gameObject());
        // The hop runs on the box: it stops early if the box is put away.
        if (RunEffects* effects = RunEffects::instance.Get()) effects->WallHit();
        if (PlayerMovement::instance) StartRoutine(PlayerMovement::instance->DieJump());
        if (GameManager::instance) GameManager::instance->GameCompleted(true, kEndDelay);
    }
}

void ColorFiller::SetStrength(int strength, int /*i*/) {
    isEndArea = true;
    // Strength 20 gives 0.25, so four hits; strengths 1 to 5 need a single hit.
    incVal = kBoxFill / float(strength);  // strength 0 gives +infinity: one hit fills it
    if (fillTxt) fillTxt->text = std::to_string(strength);
}

void ColorFiller::FillCream() {
    if (!spaBottle) return;
    const float f = spaBottle->Fill(incVal);
    SetFillTxt();
    if (f < 1.0f) return;
    oilComp = true;
    if (!isEndArea) {
        GoToSidePlat();
        return;
    }
    if (RunEffects* effects = RunEffects::instance.Get()) effects->BoxBurst();
    if (ParticleSpawner::instance)
        ParticleSpawner::instance->SpawnParticle(ParticleTypes::ShineFX, transform().position(),
                                                 std::numeric_limits<float>::infinity());
    onBurst.Raise(gameObject());
    gameObject().SetActive(false);
}

void ColorFiller::SetFillTxt() {
    if (fillTxt) fillTxt->text.clear();
}

void ColorFiller::GoToSidePlat() {
    onRelease.Raise(gameObject());
    // Both have to stop before the hop: OnUpdate would write pos over the hop's position, and
    // another touch would start a second hop.
    isMoveable = false;
    SetColliderEnabled(false);
    StartRoutine(MoveSideWays());
}

void ColorFiller::SetColliderEnabled(bool switchOn) {
    if (Collider* collider = gameObject().GetComponent<Collider>()) collider->SetEnabled(switchOn);
}

Routine ColorFiller::MoveSideWays() {
    const float lane = PlayerMovement::instance ? -PlayerMovement::instance->walkDisX : 0.0f;
    // The target is fixed at take-off: with walkDisX 4, a bottle at (1, 0, 20) aims for (-4, 0,
    // 23). Without an avatar the lane is x = 0.
    const Vec3 here = transform().position();
    const Curve* curve = PopCurve();
    Routine hop = MoveObjectXYZ(&transform(), Vec3(lane, here.y, here.z + kHopAhead), kHopSpeed, curve, curve, curve,
                                Vec3(0.0f, kHopHeight, 0.0f), Vec3(0.0f), nullptr);
    co_await std::move(hop);
    // Needed again on the lane, where BottleCollector finds the bottle through its trigger.
    SetColliderEnabled(true);
    if (PlayerMovement::instance) PlayerMovement::instance->AddModel(this);
    co_await EndOfFrame{};
    // pos still holds the place where the bottle left the track, so it is read afresh before
    // released lets OnUpdate move from it.
    pos = transform().position();
    released = true;
}

Routine ColorFiller::MoveObjectXYZ(Ref<Transform> obj, Vec3 final, float speed, const Curve* moveCurveX,
                                   const Curve* moveCurveY, const Curve* moveCurveZ, Vec3 height, Vec3 offset,
                                   Ref<Transform> endObj) {
    if (!obj) co_return;
    const Vec3 initial = obj->position();
    const Curve* curves[3] = {moveCurveX, moveCurveY, moveCurveZ};
    float lerp = 0.0f;
    do {
        if (endObj) final = endObj->position() + offset;
        lerp += Time::DeltaTime() * speed;
        Vec3 next;
        for (int a = 0; a < 3; ++a) {
            const float c = Eval(curves[a], lerp);
            // The arc is scaled by the progress too: on level ground with height 4, c = 0.5 lifts
            // by 2, not 4, and the lift is zero at both ends. A c past 1 is clamped for the blend
            // but not inside the sine.
            next[a] = initial[a] + (final[a] + std::sin(kPi * c) * height[a] - initial[a]) * Clamp01(c);
        }
        if (!obj) co_return;
        obj->SetPosition(next);
        co_await EndOfFrame{};
    } while (lerp < 1.0f);
    if (!obj) co_return;
    // The last step can overshoot 1 and a curve need not end at 1, so the target is set outright.
    obj->SetPosition(final);
}

void ColorFiller::Describe(Description<ColorFiller>& d) {
    d.Field("fillTxt", &ColorFiller::fillTxt);
    d.Field("incVal", &ColorFiller::incVal);
    d.Field("boundaryX", &ColorFiller::boundaryX);
    d.Field("posSet", &ColorFiller::posSet);
    d.Field("isMoveZ", &ColorFiller::isMoveZ);
    d.Field("maxZMove", &ColorFiller::maxZMove);
    d.Field("moveSpeedZ", &ColorFiller::moveSpeedZ);
    d.Field("moveSpeed", &ColorFiller::moveSpeed);
    // OnStart overwrites this for a bottle without posSet, and clears it for a box.
    d.Field("isMoveable", &ColorFiller::isMoveable);
    d.Field("dir", &ColorFiller::dir);
    d.Field("sideTrackSpeed", &ColorFiller::sideTrackSpeed);
    d.State("isEndArea", &ColorFiller::isEndArea);
    d.State("tarPos", &ColorFiller::tarPos);
    d.State("spaBottle", &ColorFiller::spaBottle);
    d.State("shooted", &ColorFiller::shooted);
    d.State("startMoveZ", &ColorFiller::startMoveZ);
    d.State("released", &ColorFiller::released);
    d.State("oilComp", &ColorFiller::oilComp);
    d.State("orgScale", &ColorFiller::orgScale);
    d.State("pos", &ColorFiller::pos);
    d.Field("onHit", &ColorFiller::onHit);
    d.Field("onRelease", &ColorFiller::onRelease);
    d.Field("onBurst", &ColorFiller::onBurst);
    d.Field("onPlayerHit", &ColorFiller::onPlayerHit);
}

}  // namespace game
