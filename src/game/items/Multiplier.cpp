/*
 * Carries a gate from its set-up through hits to the avatar's pass, and round again from the pool.
 * OnStart does the first set-up and later OnEnable calls Rearm; for a random gate both go through
 * DrawMotion, which either lets it slide or stands it at the edge and calls PlaceTwin. Bullets
 * raise curRate, SetMulData turns it into label and colours, and the pass converts it into
 * SetRange or SetSpeed on the avatar. The original rules its twin: it places it, gives it an
 * offer, and takes it along when disabled or destroyed.
 */
#include "game/items/Multiplier.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextLabel.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/effects/RunEffects.h"
#include "game/flow/GameManager.h"
#include "game/player/Bullet.h"
#include "game/player/PlayerMovement.h"
#include "game/toolkit/ExtensionMethod.h"
#include "game/toolkit/GameMath.h"
#include "game/track/AutoDestruct.h"

namespace game {
using namespace engine;

namespace {
constexpr float kHitIncrement = 0.2f;
constexpr float kRateChance = 0.8f;
constexpr float kSlideStartFactor = 0.2f;
constexpr float kPopInc = 0.3f;
constexpr float kPopSpeed = 4.0f;
constexpr float kPassFlash = 0.4f;
// A rate gate's value is worth half a shot per second, a range gate's four units of range.
constexpr float kRatePerValue = 0.5f;
constexpr float kRangePerValue = 4.0f;

// Tenths, computed in single precision with halves to the even neighbour, as the game rounds.
float TimesTenRounded(float v) { return RoundHalfEven(v * 10.0f); }
}  // namespace

void Multiplier::UseGateMaterials(bool ownCopies) {
    const GameManager* manager = GameManager::instance.Get();
    if (!manager) return;
    const std::shared_ptr<Material>* gate[2] = {&manager->mulHeaderMat, &manager->mulMat};
    for (size_t i = 0; i < std::min<size_t>(mulMesh.size(), 2); ++i) {
        if (!mulMesh[i] || !*gate[i]) continue;
        mulMesh[i]->SetSharedMaterial(0, *gate[i]);
        // Called only for the copy it makes, and after the shared material is set, so that the
        // copy is of the gate's material.
        if (ownCopies) mulMesh[i]->material(0);
    }
}

void Multiplier::OnCreate() {
    // SetMulData writes the value's colour into the meshes' own materials: copied now, while the
    // track's pool makes the gate, not when it first shows. Only when a colour is written
    // whatever the value's sign, so that meshes that keep the shared material still draw with it.
    if (mulCols.size() < 2 || !GameManager::instance.Get()) return;
    UseGateMaterials(true);
    gateMaterialsCopied_ = true;
}

void Multiplier::OnStart() {
    pos = transform().position();
    // Reached when OnCreate gave up for want of two colours or of a GameManager; the meshes are
    // then given the shared material.
    if (!gateMaterialsCopied_) UseGateMaterials(false);
    // Has to be noted before DrawMotion, which sets twinned itself on a gate that ends up paired.
    randomSetUp = !twinned;
    if (!twinned)
        DrawMotion();
    else if (isMoveable)
        DrawSlideDirection();
    transform().SetPosition(pos);
    orgMulScale = mulTxt ? mulTxt->transform().localScale() : Vec3(1.0f);
    restScale = transform().localScale();
    incRate = kHitIncrement;
    lastRate = curRate;
    isSetUp = true;
    SetMulData();
}

void Multiplier::DrawMotion() {
    const float v = Random::Value();
    // Half of the gates slide, and half of those may drift forward once hit: one in four overall.
    isMoveable = v < 0.5f;
    if (isMoveable) {
        isMoveZ = Random::Value() < 0.5f;
        DrawSlideDirection();
    } else {
        pos.x = boundaryX;
        twinned = true;
        PlaceTwin();
    }
    // Drawn apart from the twin's offer in PlaceTwin, so the two gates of a pair can differ in
    // kind and value.
    DrawOffer();
}

void Multiplier::DrawSlideDirection() {
    // Skewed range: a sliding gate starts towards +X five times in nine.
    const float r = Random::Range(-2.0f, 2.5f);
    dir = r >= 0.0f ? 1 : -1;
    // Pulls the start towards the middle: a gate placed at x = 2.5 begins at 0.5.
    pos.x *= kSlideStartFactor;
}

void Multiplier::DrawOffer() {
    mulType = Random::Value() < kRateChance ? MulType::Rate : MulType::Range;
    curRate = Random::Range(minRate, maxRate);
}

void Multiplier::PlaceTwin() {
    const Vec3 at(-boundaryX, pos.y, pos.z);
    Multiplier* other = twin.Get();
    if (!other) {
        SceneObject& clone = Scene::Clone(gameObject(), at, transform().rotation());
        other = clone.GetComponent<Multiplier>();
        clone.transform().SetParent(transform().parent(), true);
        if (!other) return;
        other->isTwin = true;
        // The twin leaves the track with its original and comes back with it: it never goes to
        // a pool of its own.
        if (AutoDestruct* release = clone.GetComponent<AutoDestruct>()) release->SetEnabled(false);
        twin = other;
    } else {
        Transform& t = other->transform();
        t.SetParent(transform().parent(), true);
        t.SetPosition(at);
        t.SetRotation(transform().rotation());
        // Waking the twin runs its own Rearm, which for a twin ends after collider, scales and
        // flash; place and offer come from here.
        other->gameObject().SetActive(true);
    }
    // With these two set, the twin's OnStart neither draws a motion nor clones a twin of its own.
    other->twinned = true;
    other->isMoveable = false;
    other->mulType = Random::Value() < kRateChance ? MulType::Rate : MulType::Range;
    other->curRate = Random::Range(minRate, maxRate);
    if (other->isSetUp) {
        // A reused twin is not set up again: show its new offer now.
        other->pos = at;
        other->lastRate = other->curRate;
        other->SetMulData();
    }
}

void Multiplier::OnEnable() {
    // Until OnStart has run there are no recorded scales to restore, and it makes the first draw
    // itself.
    if (isSetUp) Rearm();
}

void Multiplier::Rearm() {
    shooted = false;
    if (Collider* collider = gameObject().GetComponent<Collider>()) collider->SetEnabled(true);
    transform().SetLocalScale(restScale);
    if (mulTxt) mulTxt->transform().SetLocalScale(orgMulScale);
    if (MeshRenderer* body = gameObject().GetComponent<MeshRenderer>(); body && body->GetFloat("_Flash") != 0.0f)
        body->SetFloat("_Flash", 0.0f);
    if (isTwin) return;
    pos = transform().position();
    if (randomSetUp) {
        // Cleared because last round's pair may slide this time; its old twin then stays inactive,
        // as OnDisable left it, ready for a later pairing.
        twinned = false;
        DrawMotion();
    } else if (isMoveable) {
        DrawSlideDirection();
    }
    transform().SetPosition(pos);
    lastRate = curRate;
    SetMulData();
}

void Multiplier::OnDisable() {
    // On destruction the twin is left to OnDestroy, which removes it for good.
    if (twin && !gameObject().IsDestroyed()) twin->gameObject().SetActive(false);
}

void Multiplier::OnDestroy() {
    if (twin) Scene::Destroy(twin->gameObject());
}

void Multiplier::SetMulData() {
    if (headerTxt) headerTxt->SetText(EnumNames<MulType>::names[size_t(mulType)]);
    // Rounded before the sign is tested: -0.04 becomes zero and shows as "+0" in the second
    // colour, while 1.26 becomes 1.3 and shows as "+13".
    curRate = TimesTenRounded(curRate) / 10.0f;
    const bool negative = curRate < 0.0f;
    const size_t colour = negative ? 0 : 1;
    // A list too short for the sign leaves the meshes' colour as it is.
    if (colour < mulCols.size()) {
        for (size_t i = 0; i < std::min<size_t>(mulMesh.size(), 2); ++i)
            if (mulMesh[i]) mulMesh[i]->SetColor("_Color", mulCols[colour]);
    }
    if (!mulTxt) return;
    // Built on the stack: the label is refreshed every frame once the value has moved.
    char text[16];
    char* end = text;
    if (!negative) *end++ = '+';
    // to_chars writes a minus itself but no plus. The second rounding matters, since ten times a
    // stored tenth can fall just short of a whole number, and int() would cut it to one less.
    end = std::to_chars(end, text + sizeof text, int(TimesTenRounded(curRate))).ptr;
    mulTxt->SetText(std::string_view(text, size_t(end - text)));
}

void Multiplier::IncreasePower() {
    curRate += incRate;
    SetMulData();
}

void Multiplier::OnUpdate() {
    if (lastRate != curRate) SetMulData();
    if (!isMoveable) return;
    const float dt = Time::DeltaTime();
    // Drift starts with the first hit and stops once pos.z is maxZMove beyond startMoveZ; the
    // sideways slide goes on regardless.
    SlideAndBounce(pos, dir, moveSpeed, boundaryX, isMoveZ && shooted && pos.z - startMoveZ < maxZMove, moveSpeedZ, dt);
    transform().SetPosition(Vec3(pos.x, transform().position().y, pos.z));
}

void Multiplier::OnTriggerEnter(Collider& other) {
    SceneObject& o = other.gameObject();
    if (o.CompareTag("Bullet")) {
        // A bullet that something else stopped this frame hits nothing more.
        if (!o.activeSelf()) return;
        if (mulTxt) StartRoutine(ExtensionMethod::BlewUpScale(&mulTxt->transform(), orgMulScale, kPopInc, kPopSpeed));
        if (Bullet* bullet = o.GetComponent<Bullet>()) bullet->Deactivate(false);
        // No cap here, only at the pass. SetMulData's rounding keeps small errors from adding up:
        // from -0.4, two hits reach zero and switch the colour.
        curRate += incRate;
        SetMulData();
        onHit.Raise(gameObject(), curRate);
        if (!shooted) startMoveZ = transform().position().z;
        shooted = true;
    } else if (o.CompareTag("Player")) {
        StartRoutine(ExtensionMethod::BlinKFlash(&transform(), kPopSpeed, kPassFlash));
        StartRoutine(ExtensionMethod::BlewUpScale(&transform(), transform().localScale(), kPopInc, kPopSpeed));
        if (Collider* collider = gameObject().GetComponent<Collider>()) collider->SetEnabled(false);
        // With curRate 1.8 and maxRate 1.5 the avatar gets 1.5: a Rate gate passes on 0.75, a
        // Range gate 6. The gate's own label still shows "+18".
        const float rate = std::min(curRate, maxRate);
        (rate >= 0.0f ? onPassUp : onPassDown).Raise(gameObject(), rate);
        if (PlayerMovement* avatar = PlayerMovement::instance.Get()) {
            // A Grow gate, which the random draw never yields, gives the avatar no upgrade.
            if (mulType == MulType::Range)
                avatar->SetRange(rate * kRangePerValue, false);
            else if (mulType == MulType::Rate)
                avatar->SetSpeed(rate * kRatePerValue, false);
        }
        if (mulTxt) StartRoutine(ExtensionMethod::BlewUpScale(&mulTxt->transform(), orgMulScale, kPopInc, kPopSpeed));
        // The pass's feedback: flash, squash and the value's tag over the avatar.
        if (RunEffects* effects = RunEffects::instance.Get())
            effects->GatePassed(mulTxt ? mulTxt->transform().position() : transform().position(),
                                int(TimesTenRounded(rate)), int(mulType));
    }
}

void Multiplier::Describe(Description<Multiplier>& d) {
    d.Field("mulCols", &Multiplier::mulCols);
    d.Field("headerTxt", &Multiplier::headerTxt);
    d.Field("mulTxt", &Multiplier::mulTxt);
    d.Field("minRate", &Multiplier::minRate);
    d.Field("maxRate", &Multiplier::maxRate);
    d.Field("mulType", &Multiplier::mulType);
    d.Field("mulMesh", &Multiplier::mulMesh);
    d.Field("boundaryX", &Multiplier::boundaryX);
    d.Field("moveSpeed", &Multiplier::moveSpeed);
    d.Field("twinned", &Multiplier::twinned);
    d.Field("isMoveZ", &Multiplier::isMoveZ);
    d.Field("maxZMove", &Multiplier::maxZMove);
    d.Field("moveSpeedZ", &Multiplier::moveSpeedZ);
    d.State("orgMulScale", &Multiplier::orgMulScale);
    d.State("incRate", &Multiplier::incRate);
    // DrawOffer overwrites this and mulType unless twinned is set beforehand; then the given
    // values are the offer.
    d.Field("curRate", &Multiplier::curRate);
    d.Field("isMoveable", &Multiplier::isMoveable);
    d.State("pos", &Multiplier::pos);
    d.Field("dir", &Multiplier::dir);
    d.State("lastRate", &Multiplier::lastRate);
    d.State("shooted", &Multiplier::shooted);
    d.State("startMoveZ", &Multiplier::startMoveZ);
    d.State("twin", &Multiplier::twin);
    d.State("isTwin", &Multiplier::isTwin);
    d.State("randomSetUp", &Multiplier::randomSetUp);
    d.State("isSetUp", &Multiplier::isSetUp);
    d.State("restScale", &Multiplier::restScale);
    d.Operation("SetMulData", &Multiplier::SetMulData);
    d.Operation("IncreasePower", &Multiplier::IncreasePower);
    d.Field("onHit", &Multiplier::onHit);
    d.Field("onPassUp", &Multiplier::onPassUp);
    d.Field("onPassDown", &Multiplier::onPassDown);
}

}  // namespace game
