/*
 * Drives the run's short feedback effects with countdowns. A gate pass or wall hit fills the
 * matching "seconds left" values, and the update drains them, deriving each effect's strength from
 * the share of time left and tidying up when it reaches zero. Camera shakes are the exception:
 * they are handed to the main camera at once. The slow beat counts real time, while flash, squash
 * and tag count game time and so stretch with it.
 */
#include "game/effects/RunEffects.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/TextLabel.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/player/PlayerMovement.h"
#include "game/toolkit/ExtensionMethod.h"

namespace game {
using namespace engine;

namespace {
// The tag reaches its place over the avatar in the first third of its life and fades in the last.
constexpr float kTagFlight = 0.35f;
constexpr float kTagFade = 0.67f;

// Eases in and out between 0 and 1: 0.25 gives about 0.16 and 0.5 gives 0.5. The clamp keeps the
// result at 1 for larger inputs, which holds the tag at its target once its flight is over.
float SmoothStep(float t) {
    t = Clamp01(t);
    return t * t * (3.0f - 2.0f * t);
}
}  // namespace

void RunEffects::OnCreate() { instance = this; }

// Records the rest pose that every squash is computed from. An empty reference still gets a
// placeholder entry, so that index i means the same part in all three lists.
void RunEffects::OnStart() {
    restPositions.resize(0);
    restScales.resize(0);
    for (const Ref<Transform>& part : squashParts) {
        restPositions.push_back(part ? part->localPosition() : Vec3(0.0f));
        restScales.push_back(part ? part->localScale() : Vec3(1.0f));
    }
    if (edgeFlash) edgeFlash->gameObject().SetActive(false);
    if (passTag) passTag->gameObject().SetActive(false);
}

void RunEffects::ShakeCamera(float amplitude, float seconds) const {
    if (Camera* cam = Camera::Main()) cam->Shake(amplitude, seconds);
}

void RunEffects::BoxBurst() { ShakeCamera(boxShake, boxShakeSeconds); }

void RunEffects::WallHit() {
    ShakeCamera(wallShake, wallShakeSeconds);
    // Every wall hit shakes the camera, but only the first gets past this point to slow the game.
    if (wallHit) return;
    wallHit = true;
    if (slowSeconds > 0.0f && slowScale < 1.0f) {
        Time::SetTimeScale(slowScale);
        slowLeft = slowSeconds;
    }
}

// Starts flash, squash and tag independently, each only if its length is above zero; that also
// keeps the later divisions by those lengths defined. A second gate during a running effect
// restarts it from full length. A value of 0 counts as up.
void RunEffects::GatePassed(Vec3 label, int value, int kind) {
    const bool up = value >= 0;
    if (edgeFlash && flashSeconds > 0.0f) {
        flashColor = up ? upColor : downColor;
        flashLeft = flashSeconds;
        edgeFlash->color = flashColor;
        edgeFlash->gameObject().SetActive(true);
    }
    if (squashSeconds > 0.0f && !squashParts.empty()) squashLeft = squashSeconds;
    if (passTag && tagSeconds > 0.0f) {
        // Built on the stack: "+3 RATE" fits the label's storage once it has grown to it.
        char text[48];
        char* end = text;
        if (up) *end++ = '+';
        // A negative value brings its own minus sign. Sixteen characters are enough for any int:
        // the longest text, sign included, takes 11.
        end = std::to_chars(end, text + 16, value).ptr;
        // A kind outside the list, or one with an empty word, leaves the number alone in the tag.
        if (kind >= 0 && size_t(kind) < tagWords.size() && !tagWords[size_t(kind)].empty()) {
            const std::string& word = tagWords[size_t(kind)];
            *end++ = ' ';
            // Cuts the word to the space left in the buffer: after "+3 " 45 of the 48 characters
            // remain.
            const size_t n = std::min(word.size(), size_t(text + sizeof text - end));
            end = std::copy_n(word.data(), n, end);
        }
        passTag->SetText(std::string_view(text, size_t(end - text)));
        passTag->color = up ? upColor : downColor;
        passTag->color.a = 1.0f;
        // Stays the start of the flight if there is no main camera to project the gate's label.
        tagFrom = Vec2(0.0f);
        if (const Camera* cam = Camera::Main()) {
            const Vec3 p = cam->WorldToScreenPoint(label);
            tagFrom = canvasScaler ? ExtensionMethod::ScaledScreenPos(p, canvasScaler->referenceResolution,
                                                                      canvasScaler->matchWidthOrHeight)
                                   : Vec2(p.x, p.y);
        }
        tagLeft = tagSeconds;
        passTag->gameObject().SetActive(true);
        // Places the tag at the start of its flight now, so it does not show at the spot where the
        // previous one ended.
        PlaceTag(0.0f);
    }
}

// Positions and fades the tag for `share`, the part of its life that has passed, from 0 to 1. The
// target is projected anew on each call, so the tag follows the avatar while both it and the
// camera move.
void RunEffects::PlaceTag(float share) {
    RectTransform* rect = passTag->gameObject().GetComponent<RectTransform>();
    const Camera* cam = Camera::Main();
    if (!rect || !cam || !PlayerMovement::instance) return;
    const Vec3 p = cam->WorldToScreenPoint(PlayerMovement::instance->transform().position() + tagOffset);
    Vec2 over = canvasScaler ? ExtensionMethod::ScaledScreenPos(p, canvasScaler->referenceResolution,
                                                                canvasScaler->matchWidthOrHeight)
                             : Vec2(p.x, p.y);
    over.y += tagRise * share;
    // The flight ends at a share of 0.35; at 0.175 the tag is halfway between the gate's value and
    // the avatar.
    rect->SetAnchoredPosition(glm::mix(tagFrom, over, SmoothStep(share / kTagFlight)));
    // Opaque up to a share of 0.67, then linear to clear at 1: a share of 0.835 gives an alpha of
    // 0.5.
    passTag->color.a = share < kTagFade ? 1.0f : 1.0f - (share - kTagFade) / (1.0f - kTagFade);
}

// An `amount` of 0 is the rest pose and 1 the full squash: with a squashScale y of 0.6, 0.5 gives
// a factor of 0.8. Working from the stored rest values rather than the current ones keeps errors
// from building up over frames.
void RunEffects::SetSquash(float amount) {
    const Vec3 factor = glm::mix(Vec3(1.0f), squashScale, amount);
    for (size_t i = 0; i < squashParts.size() && i < restPositions.size(); ++i) {
        if (!squashParts[i]) continue;
        squashParts[i]->SetLocalPosition(restPositions[i] * factor);
        squashParts[i]->SetLocalScale(restScales[i] * factor);
    }
}

void RunEffects::OnUpdate() {
    if (slowLeft > 0.0f) {
        // Counted in real time, so the slowed clock does not lengthen its own beat: 0.5 s at a
        // scale of 0.2 passes only 0.1 s of game time.
        slowLeft -= Time::UnscaledDeltaTime();
        if (slowLeft <= 0.0f) {
            slowLeft = 0.0f;
            Time::SetTimeScale(1.0f);
        }
    }
    const float dt = Time::DeltaTime();
    if (flashLeft > 0.0f) {
        flashLeft = std::max(0.0f, flashLeft - dt);
        if (edgeFlash) {
            // Up at once, then out: the flash marks the moment, it does not linger over the track.
            edgeFlash->color.a = flashColor.a * (flashLeft / flashSeconds);
            if (flashLeft <= 0.0f) edgeFlash->gameObject().SetActive(false);
        }
    }
    if (squashLeft > 0.0f) {
        // Half a sine wave drives the squash: over 0.2 s it starts at 0, peaks at 1 with 0.1 s
        // left and eases back.
        squashLeft = std::max(0.0f, squashLeft - dt);
        // The last frame puts every part back exactly where it rests.
        SetSquash(squashLeft > 0.0f ? std::sin(kPi * (1.0f - squashLeft / squashSeconds)) : 0.0f);
    }
    if (tagLeft > 0.0f && passTag) {
        tagLeft = std::max(0.0f, tagLeft - dt);
        // Turns time left into time passed: 0.3 s left of 1.2 s is a share of 0.75, already in the
        // fade.
        PlaceTag(1.0f - tagLeft / tagSeconds);
        if (tagLeft <= 0.0f) passTag->gameObject().SetActive(false);
    }
}

void RunEffects::Describe(Description<RunEffects>& d) {
    d.Field("boxShake", &RunEffects::boxShake);
    d.Field("boxShakeSeconds", &RunEffects::boxShakeSeconds);
    d.Field("wallShake", &RunEffects::wallShake);
    d.Field("wallShakeSeconds", &RunEffects::wallShakeSeconds);
    d.Field("edgeFlash", &RunEffects::edgeFlash);
    d.Field("upColor", &RunEffects::upColor);
    d.Field("downColor", &RunEffects::downColor);
    d.Field("flashSeconds", &RunEffects::flashSeconds);
    d.Field("squashParts", &RunEffects::squashParts);
    d.Field("squashScale", &RunEffects::squashScale);
    d.Field("squashSeconds", &RunEffects::squashSeconds);
    d.Field("passTag", &RunEffects::passTag);
    d.Field("tagOffset", &RunEffects::tagOffset);
    d.Field("tagRise", &RunEffects::tagRise);
    d.Field("tagSeconds", &RunEffects::tagSeconds);
    d.Field("tagWords", &RunEffects::tagWords);
    d.Field("canvasScaler", &RunEffects::canvasScaler);
    d.Field("slowScale", &RunEffects::slowScale);
    d.Field("slowSeconds", &RunEffects::slowSeconds);
    d.State("flashLeft", &RunEffects::flashLeft);
    d.State("squashLeft", &RunEffects::squashLeft);
    d.State("tagLeft", &RunEffects::tagLeft);
    d.State("slowLeft", &RunEffects::slowLeft);
    d.State("wallHit", &RunEffects::wallHit);
    d.State("flashColor", &RunEffects::flashColor);
    d.State("tagFrom", &RunEffects::tagFrom);
    d.State("restPositions", &RunEffects::restPositions);
    d.State("restScales", &RunEffects::restScales);
}

}  // namespace game
