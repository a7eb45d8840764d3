/*
 * Turns the current screen size into pixels per reference unit.
 */
#include "engine/ui/CanvasScaler.h"

#include "engine/core/Screen.h"

namespace engine {

void CanvasScaler::Describe(Description<CanvasScaler>& d) {
    d.Field("referenceResolution", &CanvasScaler::referenceResolution);
    d.Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

float CanvasScaler::ScaleFactor() const {
    const float w = float(Screen::Width()), h = float(Screen::Height());
    if (w <= 0.0f || h <= 0.0f || referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    const float byWidth = referenceResolution.x / w;
    const float byHeight = referenceResolution.y / h;
    // On a 1080x960 screen with a 540x960 reference, byWidth is 0.5 and byHeight 1: match 0 gives
    // 2, match 1 gives 1.
    return 1.0f / (byWidth + Clamp01(matchWidthOrHeight) * (byHeight - byWidth));
}

}  // namespace engine
