/*
 * Finds the canvas and the scale that apply to an object, and numbers canvases as they are
 * enabled.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasScaler.h"

namespace engine {
namespace {
uint64_t enableCount = 0;
}  // namespace

void Canvas::Describe(Description<Canvas>& d) {
    d.Field("sortingOrder", &Canvas::sortingOrder);
    d.Field("scaleFactor", &Canvas::scaleFactor);
}

float Canvas::ScaleFactor() const {
    const CanvasScaler* scaler = gameObject().GetComponent<CanvasScaler>();
    return scaler && scaler->enabled() ? scaler->ScaleFactor() : scaleFactor;
}

Canvas* Canvas::Of(const SceneObject& object) {
    Canvas* outermost = nullptr;
    // Climbs to the root without stopping, so the last enabled canvas found is the outermost.
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>(); c && c->enabled()) outermost = c;
    return outermost;
}

// Enabling again takes a new, higher number.
void Canvas::OnEnable() { enableSerial_ = ++enableCount; }

}  // namespace engine
