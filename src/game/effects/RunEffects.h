// Short effects on the run's big moments: a camera shake when a chest box bursts and a stronger
// one at the wall hit, a coloured flash at the screen's edges and a squash of the avatar on
// passing a gate, the gate's value flying into a small tag over the avatar, and a slow beat at
// the wall hit. Every strength and length is level data: a zero (or a missing reference) turns
// that one effect off, and a level without this component has none of them. Effects never
// draw a random number, so a seeded run plays the same with or without them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class CanvasScaler;
class Image;
class TextLabel;
class Transform;
}  // namespace engine

namespace game {

class RunEffects : public engine::Component {
public:
    /// The running level's effects; empty when the level has none.
    static inline engine::Ref<RunEffects> instance;

    /// Shake of the drawing camera when a chest box bursts: world units at its start, and its
    /// length in real seconds.
    float boxShake = 0.0f;
    float boxShakeSeconds = 0.0f;
    /// Shake at the wall hit.
    float wallShake = 0.0f;
    float wallShakeSeconds = 0.0f;

    /// A screen-filling image, clear in the middle, tinted and faded out on a gate pass.
    engine::Ref<engine::Image> edgeFlash;
    /// Tints of the flash (and of the tag's text) for a gate of value 0 and up, and for a
    /// negative one; the alpha is the flash's peak.
    engine::Color upColor{0.3f, 1.0f, 0.45f, 0.8f};
    engine::Color downColor{1.0f, 0.25f, 0.25f, 0.8f};
    float flashSeconds = 0.0f;

    /// The avatar's visible parts, squashed together about the avatar's origin on a gate pass
    /// (their local positions and scales times `squashScale` at the peak). The avatar's own
    /// transform, and so its collider, is left alone.
    std::vector<engine::Ref<engine::Transform>> squashParts;
    engine::Vec3 squashScale{1.0f};
    float squashSeconds = 0.0f;

    /// The tag over the avatar: a label placed from the lower-left corner of a canvas-wide rect.
    /// It starts where the gate's value stands on screen, flies to `tagOffset` above the avatar,
    /// rises by `tagRise` canvas units and fades over its last third.
    engine::Ref<engine::TextLabel> passTag;
    engine::Vec3 tagOffset{0.0f, 2.4f, 0.0f};
    float tagRise = 0.0f;
    float tagSeconds = 0.0f;
    /// The word after the value, by gate kind (0: fire rate, 1: range); none past the list's end.
    std::vector<std::string> tagWords;
    /// Turns screen pixels into the canvas's units; null: pixels as they are.
    engine::Ref<engine::CanvasScaler> canvasScaler;

    /// Game time runs at `slowScale` for `slowSeconds` of real time after the wall hit.
    float slowScale = 1.0f;
    float slowSeconds = 0.0f;

    /// Seconds left of each effect.
    float flashLeft = 0.0f;
    float squashLeft = 0.0f;
    float tagLeft = 0.0f;
    float slowLeft = 0.0f;
    /// The slow beat belongs to the first wall hit of the run only.
    bool wallHit = false;
    engine::Color flashColor{0.0f};
    /// Where the tag's flight starts, in canvas units.
    engine::Vec2 tagFrom{0.0f};
    std::vector<engine::Vec3> restPositions;
    std::vector<engine::Vec3> restScales;

    /// A chest box of the end wall has burst.
    void BoxBurst();
    /// The avatar has run through a gate of `kind` showing `value`; `label` is the world point
    /// of the gate's value.
    void GatePassed(engine::Vec3 label, int value, int kind);
    /// The avatar has run into a standing chest box.
    void WallHit();

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    static void Describe(engine::Description<RunEffects>& d);

private:
    void ShakeCamera(float amplitude, float seconds) const;
    void PlaceTag(float share);
    void SetSquash(float amount);
};

}  // namespace game
