/*
 * Times the cup changes to the hand's animation. Each routine first disables the spot's collider
 * so the controller's ray stops finding it, then fires a trigger, waits for the matching state and
 * acts at a set point in it. With no animator the waits end at once, so the cup is still placed or
 * removed.
 */
#include "game/stations/MassageHand.h"

#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/routine/Waits.h"
#include "engine/scene/SceneObject.h"
#include "game/stations/CupPoints.h"

namespace game {
using namespace engine;

namespace {
// Shares of the state's length, compared with normalizedTime, where 1 is one full play.
constexpr float kPlaceAt = 0.7f;
constexpr float kDropHeldCupAt = 0.9f;

void SwitchOffCollider(CupPoints& spot) {
    if (Collider* c = spot.gameObject().GetComponent<Collider>()) c->SetEnabled(false);
}

bool InState(const Ref<Animator>& anim, const char* state) {
    return anim && anim->GetCurrentStateInfo(0).IsName(state);
}

// Free functions holding the hand's pieces by Ref: they run on the controller, and the hand,
// its animator or the spot may go away while they wait.
Routine Place(Ref<Animator> anim, Ref<CupPoints> spot) {
    if (!spot) co_return;
    SwitchOffCollider(*spot);
    if (anim) anim->SetTrigger("PlaceIt");
    co_await EndOfFrame{};
    // Entry is awaited first because normalizedTime belongs to whichever state is current; an
    // earlier state already past 0.7 would otherwise set the cup down too soon.
    Until entered{[anim] { return !anim || InState(anim, "PlaceIt"); }};
    co_await std::move(entered);
    Until placed{[anim] { return !anim || anim->GetCurrentStateInfo(0).normalizedTime > kPlaceAt; }};
    co_await std::move(placed);
    if (spot) spot->PlaceCup();
}

Routine Remove(Ref<Animator> anim, Ref<Transform> heldCup, Ref<CupPoints> spot) {
    if (!spot) co_return;
    SwitchOffCollider(*spot);
    if (anim) anim->SetTrigger("RemoveIt");
    Until entered{[anim] { return !anim || InState(anim, "RemoveIt"); }};
    co_await std::move(entered);
    // The spot gives up its cup in the same step as the hand's own cup appears, so the cup seems
    // to change hands.
    if (spot) spot->RemoveCup();
    if (heldCup) heldCup->gameObject().SetActive(true);
    Until dropped{[anim] { return !anim || anim->GetCurrentStateInfo(0).normalizedTime > kDropHeldCupAt; }};
    co_await std::move(dropped);
    if (heldCup) heldCup->gameObject().SetActive(false);
}
}  // namespace

Routine MassageHand::PlaceCup(Ref<CupPoints> cupPoints) { return Place(anim, cupPoints); }

Routine MassageHand::RemoveCup(Ref<CupPoints> cupPoints) { return Remove(anim, cup, cupPoints); }

void MassageHand::PrepareHand(InteractionPhase interactionPhase) {
    // Remove shows this cup for each lift, so it has to start hidden.
    if (interactionPhase == InteractionPhase::DeCupping && cup) cup->gameObject().SetActive(false);
}

void MassageHand::Describe(Description<MassageHand>& d) {
    d.Field("offset", &MassageHand::offset);
    d.Field("anim", &MassageHand::anim);
    d.Field("cup", &MassageHand::cup);
}

}  // namespace game
