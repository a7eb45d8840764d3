// Scales a canvas to the screen: the interface is laid out for a reference resolution, and
// its units grow or shrink with the screen's width, its height, or a blend of the two.
#pragma once

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"

namespace engine {

class CanvasScaler final : public Component {
public:
    static void Describe(Description<CanvasScaler>& d);

    /// The screen size, in pixels, the interface was laid out for.
    Vec2 referenceResolution{540.0f, 960.0f};
    /// 0 follows the screen's width, 1 its height, values between blend (clamped to 0..1).
    float matchWidthOrHeight = 0.0f;

    /// Screen pixels per reference unit at the current screen size. The blend is linear in
    /// reference units per pixel, so a screen point times the inverse of this factor gives the
    /// same reference units the game's own screen-to-canvas conversion computes.
    float ScaleFactor() const;
};

}  // namespace engine
