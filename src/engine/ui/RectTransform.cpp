/*
 * Computes an element's screen rect from its parent's, and has UI place the object again when a
 * setter runs or the component is enabled. Code that writes the fields directly does not trigger
 * that placement.
 */
#include "engine/ui/RectTransform.h"

#include "engine/ui/UI.h"

namespace engine {

void RectTransform::Describe(Description<RectTransform>& d) {
    d.Field("anchorMin", &RectTransform::anchorMin);
    d.Field("anchorMax", &RectTransform::anchorMax);
    d.Field("pivot", &RectTransform::pivot);
    d.Field("anchoredPosition", &RectTransform::anchoredPosition);
    d.Field("sizeDelta", &RectTransform::sizeDelta);
}

void RectTransform::SetAnchoredPosition(Vec2 position) {
    anchoredPosition = position;
    UpdatePlacement();
}

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    anchorMin = min;
    anchorMax = max;
    UpdatePlacement();
}

ScreenRect RectTransform::LayoutIn(const ScreenRect& parent, float scale) const {
    const Vec2 parentSize = parent.max - parent.min;
    const Vec2 boxMin = parent.min + parentSize * anchorMin;
    const Vec2 boxMax = parent.min + parentSize * anchorMax;
    // Parent (0,0)-(200,100), scale 2, anchors and pivot 0.5, sizeDelta (40,20) and position
    // (10,0): the anchor box is the point (100,50), size is (80,40), the pivot lands at (120,50),
    // and the rect is (80,30)-(160,70).
    const Vec2 size = (boxMax - boxMin) + sizeDelta * scale;
    const Vec2 reference = boxMin + (boxMax - boxMin) * pivot;
    const Vec2 pivotAt = reference + anchoredPosition * scale;
    const Vec2 min = pivotAt - size * pivot;
    return {min, min + size};
}

ScreenRect RectTransform::ScreenRectangle() const { return UI::ScreenRectOf(gameObject()); }

void RectTransform::UpdatePlacement() { UI::Place(gameObject()); }

void RectTransform::OnEnable() { UpdatePlacement(); }

}  // namespace engine
