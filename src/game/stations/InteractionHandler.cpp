/*
 * Runs a treatment station in three stages: a routine brings the hand to its start, OnUpdate then
 * moves it and treats the cup spots below it, and a closing routine hands the run back.
 * massageStarted is the switch between them: BringHand sets it last and EndStation clears it
 * first, so steering never competes with the move to the start point. Move builds on pos each
 * frame, which is why routines that let something else move the hand read its local position back
 * into pos. The controller must already be parented to its station, with interPhase and cuppings
 * set for it, before StartMassage runs.
 */
#include "game/stations/InteractionHandler.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/ParticleEffect.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/routine/Waits.h"
#include "engine/scene/SceneObject.h"
#include "game/effects/ParticleController.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerMovement.h"
#include "game/stations/CupPoints.h"
#include "game/stations/InteractionArea.h"
#include "game/stations/MassageHand.h"
#include "game/stations/PainController.h"
#include "game/toolkit/ExtensionMethod.h"
#include "game/toolkit/GameMath.h"

namespace game {
using namespace engine;

namespace {
// Turn at full axis deflection; an axis value of 0.5 aims for 30 degrees.
constexpr float kTiltDegrees = 60.0f;
constexpr float kTurnDegreesPerSecond = 300.0f;
constexpr float kCupRayLength = 5.0f;
constexpr float kSkinRayLength = 2.0f;
constexpr float kPainCastLength = 10.0f;
constexpr int kStarRemoval = 5;
constexpr float kStationCamTilt = 40.0f;
const Vec3 kDown(0.0f, -1.0f, 0.0f);

// The controller's routines run on other components (the avatar, the station), so they hold it
// by Ref and stop quietly if it goes away.
Routine Treat(Ref<InteractionHandler> self, Ref<CupPoints> spot) {
    if (!self) co_return;
    const Ref<MassageHand> hand = self->massageHand;
    // CheckCups lets only Cupping and DeCupping through, so in play the other branch means
    // de-cupping.
    if (self->interPhase == InteractionPhase::Cupping) {
        ++self->cupsPlaced;
        if (hand) {
            Routine place = hand->PlaceCup(spot);
            co_await std::move(place);
        }
    } else {
        ++self->removalCount;
        // The equality test plays the stars once in the run, at the fifth lift, because the count
        // is never reset. Counting comes before the wait, so they start with the lift rather than
        // after it.
        if (self->removalCount == kStarRemoval && self->starFX) self->starFX->Play();
        if (hand) {
            Routine remove = hand->RemoveCup(spot);
            co_await std::move(remove);
        }
    }
    // Whatever the hand's animation moved stays: steering goes on from there.
    if (self && hand) self->pos = hand->transform().localPosition();
}

// Everything that depends on the phase or the station's spot list is read here, so both must be up
// to date before the routine starts.
Routine BringHand(Ref<InteractionHandler> self) {
    if (!self) co_return;
    // Only cupping adds to the spots on offer: a station with 6 entries raises the total by 6, and
    // de-cupping the same patient adds nothing. Null entries count too, since this is the length
    // of the list.
    if (self->interPhase == InteractionPhase::Cupping) self->cupSpots += int(self->cuppings.size());
    const Ref<MassageHand> hand = self->massageHand;
    if (hand) {
        // The start point is turned into a world position once, from where the controller stands
        // now; moving the controller afterwards would not change the hand's target.
        const Vec3 start = self->transform().TransformPoint(self->startPos);
        Routine move = ExtensionMethod::MoveObject(&hand->transform(), start, FromEuler(self->gunInitRot), 2.0f, true,
                                                   PopCurve(), false);
        co_await std::move(move);
        if (!self) co_return;
        // Without this, the first Move would throw the hand back to the pos left over from before
        // the trip.
        if (hand) self->pos = hand->transform().localPosition();
        if (hand && self->interPhase != InteractionPhase::Oil) hand->PrepareHand(self->interPhase);
    }
    self->massageStarted = true;
}

// Each wait is followed by a new check of self, since the controller may be gone by the time the
// routine resumes.
Routine EndStation(Ref<InteractionHandler> self) {
    if (!self) co_return;
    // Cleared before the first wait, so Move and CheckCups stop while the avatar is still at the
    // hand.
    self->massageStarted = false;
    co_await Seconds{1.0f};
    if (!self) co_return;
    // Started as a routine of its own and not awaited, so the second wait below runs alongside the
    // avatar's move.
    if (PlayerMovement::instance) self->StartRoutine(PlayerMovement::instance->MoveToPiping(self, false));
    co_await Seconds{1.0f};
    if (!self) co_return;
    if (GameManager::instance) {
        GameManager::instance->UpdateInteraction(1);
        if (const Ref<SceneObject>& cam = GameManager::instance->interactionCam)
            cam->transform().SetRotation(AngleAxis(kStationCamTilt, Vec3(1, 0, 0)));
    }
    for (const Ref<CupPoints>& spot : self->cuppings)
        if (spot) spot->UpdateCollider();
    // The hand goes back only after both waits, so it stays where the station ended for about two
    // seconds.
    if (self->massageHand) self->massageHand->transform().SetLocalPosition(self->gunInitPos);
}
}  // namespace

void InteractionHandler::OnUpdate() {
    if (!massageStarted) return;
    // Moving first lets the cup ray start from this frame's hand position. In Oil, or in a phase
    // above DeCupping, the hand only travels.
    Move();
    if (interPhase == InteractionPhase::Cupping || interPhase == InteractionPhase::DeCupping) CheckCups();
}

void InteractionHandler::Move() {
    if (!massageHand) return;
    Transform& hand = massageHand->transform();
    const float dt = Time::DeltaTime();
    const float axis = Input::GetAxis("Horizontal");
    // Axis and touch input are added for steering, but axis is kept apart because the tilt below
    // uses it alone.
    const float h = axis + (PlayerMovement::instance ? PlayerMovement::instance->GetTouchAxis() : 0.0f);
    pos += Vec3(1, 0, 0) * h * horSpeed * dt;
    pos += Vec3(0, 0, 1) * verSpeed * dt;
    // Height is taken from the hand each frame, so steering changes only x and z and keeps
    // whatever height something else gave it.
    pos.y = hand.localPosition().y;
    pos.x = ClampMinFirst(pos.x, -boundaryX, boundaryX);
    hand.SetLocalPosition(pos);

    // Only keys and sticks tilt the hand; a drag steers it without turning it.
    gunTarRot = AngleAxis(axis * kTiltDegrees, Vec3(0, 1, 0)) * FromEuler(gunInitRot);
    // The turn is limited by time: at dt = 0.02 it is at most 6 degrees a frame, so swinging from
    // rest to the full 60 degrees takes 0.2 s.
    hand.SetRotation(RotateTowards(hand.rotation(), gunTarRot, kTurnDegreesPerSecond * dt));

    // Done after the hand has moved, so the avatar does not trail a frame behind. This is also
    // what carries the avatar towards the station's exit box.
    if (PlayerMovement::instance) PlayerMovement::instance->transform().SetPosition(hand.position());
}

void InteractionHandler::CheckCups() {
    if (!massageHand) return;
    const Vec3 origin = massageHand->transform().TransformPoint(massageHand->offset);
    const auto hit = Physics::Raycast(origin, kDown, kCupRayLength, cupLayer);
    if (!hit) return;
    // The hand's routine switches the spot's collider off as its first step, and from then on this
    // ray misses it. That is what keeps one spot from being treated and counted frame after frame.
    if (CupPoints* spot = hit->collider->gameObject().GetComponent<CupPoints>()) StartRoutine(PlaceIt(spot));
}

// Only builds the routine from a free function: a member coroutine would keep a bare this pointer
// across its waits, while Treat holds a Ref it can check.
Routine InteractionHandler::PlaceIt(Ref<CupPoints> cupPoints) { return Treat(this, cupPoints); }

Routine InteractionHandler::StartMassage() { return BringHand(this); }

Routine InteractionHandler::CompleteMassage() { return EndStation(this); }

// Works in two casts: one down from the hand to find the texture coordinate on the skin, one
// through the heal camera's view to find the pain spot drawn there. A miss in either leaves
// everything unhealed.
void InteractionHandler::PainHeal(float healPer) {
    if (!massageHand || !healCam) return;
    const auto skin = Physics::Raycast(massageHand->transform().position(), kDown, kSkinRayLength, skinLayer);
    if (!skin) return;
    // The heal camera's view square stands for the skin's whole texture space.
    const Vec2 uv = skin->textureCoord;
    // Maps 0..1 to -s..s around the camera's centre. With s = 5, uv (0.75, 0.5) gives the local
    // point (2.5, 0), and uv (0, 0) gives the corner (-5, -5).
    const float s = healCam->orthographicSize;
    const Vec3 p = healCam->transform().TransformPoint(Vec3(s * (2.0f * uv.x - 1.0f), s * (2.0f * uv.y - 1.0f), 0.0f));
    const auto pain = Physics::SphereCast(p, chkRad, Vec3(0, 0, 1), kPainCastLength, painLayer);
    if (!pain) return;
    // A fully healed spot has its collider switched off, so the cast no longer finds it.
    if (PainController* spot = pain->collider->gameObject().GetComponent<PainController>()) spot->Heal(healPer);
}

void InteractionHandler::RewardMoney() {
    if (!ParticleController::instance || !massageHand) return;
    // The 0.4 is along world x, so the hand's tilt does not swing the text around it.
    ParticleController::instance->SpawnPar(massageHand->transform().position() + Vec3(0.4f, 0.0f, 0.0f), "5");
}

void InteractionHandler::SetInterParent(Ref<InteractionArea> interactionArea) {
    if (!interactionArea) return;
    transform().SetParent(&interactionArea->transform(), true);
    // Replaces the position that SetParent just kept, so the order matters; the world rotation is
    // what survives from the old placement.
    transform().SetLocalPosition(interactionArea->interHanLocalPos);
}

void InteractionHandler::Describe(Description<InteractionHandler>& d) {
    d.Field("horSpeed", &InteractionHandler::horSpeed);
    d.Field("verSpeed", &InteractionHandler::verSpeed);
    d.Field("boundaryX", &InteractionHandler::boundaryX);
    d.Field("gunInitRot", &InteractionHandler::gunInitRot);
    d.Field("gunInitPos", &InteractionHandler::gunInitPos);
    d.Field("startPos", &InteractionHandler::startPos);
    d.Field("chkRad", &InteractionHandler::chkRad);
    d.Field("cuppings", &InteractionHandler::cuppings);
    d.Field("massageHand", &InteractionHandler::massageHand);
    d.Field("skinLayer", &InteractionHandler::skinLayer);
    d.Field("painLayer", &InteractionHandler::painLayer);
    d.Field("cupLayer", &InteractionHandler::cupLayer);
    d.Field("healCam", &InteractionHandler::healCam);
    d.Field("interPhase", &InteractionHandler::interPhase);
    d.Field("starFX", &InteractionHandler::starFX);
    d.State("pos", &InteractionHandler::pos);
    d.State("massageStarted", &InteractionHandler::massageStarted);
    d.State("gunTarRot", &InteractionHandler::gunTarRot);
    d.State("removalCount", &InteractionHandler::removalCount);
    d.State("cupsPlaced", &InteractionHandler::cupsPlaced);
    d.State("cupSpots", &InteractionHandler::cupSpots);
    d.Operation("PainHeal", &InteractionHandler::PainHeal);
    d.Operation("RewardMoney", &InteractionHandler::RewardMoney);
}

}  // namespace game
