// Where an interface element sits in its parent's rect: anchors, pivot, anchored position and
// size, in canvas units. The UI writes the pivot's screen position, in pixels, into the object's
// transform (world position, z 0) every frame and whenever a setter changes the placement, so
// code that reads transform().position() of an element gets screen pixels.
#pragma once

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/render/RenderQueue.h"
#include "engine/scene/Component.h"

namespace engine {

class RectTransform final : public Component {
public:
    static void Describe(Description<RectTransform>& d);

    /// Corners of the anchor box as fractions of the parent's rect (0,0 lower-left, 1,1 upper-right).
    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    /// The point of the element's own rect that the anchored position places (0..1 of its size).
    Vec2 pivot{0.5f};
    /// The pivot's offset from the anchor reference point (the anchor box's point at `pivot`),
    /// in canvas units. With both anchors at (0, 0) it is measured from the parent's lower-left corner.
    Vec2 anchoredPosition{0.0f};
    /// Size beyond the anchor box, in canvas units (the size itself when both anchors coincide).
    Vec2 sizeDelta{100.0f};

    /// The setters place the element at once; writing the fields directly takes effect at the
    /// next layout (every frame, before OnStart and again before drawing).
    void SetAnchoredPosition(Vec2 position);
    void SetAnchors(Vec2 min, Vec2 max);

    /// The element's rect inside `parent` (screen pixels, before any transform scale) at `scale`
    /// screen pixels per canvas unit.
    ScreenRect LayoutIn(const ScreenRect& parent, float scale) const;
    /// The rect as drawn now, in screen pixels: the layout rect scaled by the transform's world
    /// scale about the pivot. Computed from the canvas down; empty when no canvas encloses it.
    ScreenRect ScreenRectangle() const;
    /// Recomputes the placement from the canvas down and writes the transform.
    void UpdatePlacement();

    void OnEnable() override;
};

}  // namespace engine
