#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasScaler.h"

namespace engine {
namespace {
std::vector<Ref<Canvas>>& List() {
    static std::vector<Ref<Canvas>> list;
    return list;
}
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
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>(); c && c->enabled()) outermost = c;
    return outermost;
}

const std::vector<Ref<Canvas>>& Canvas::Enabled() { return List(); }

void Canvas::OnEnable() { List().push_back(Ref<Canvas>(this)); }

void Canvas::OnDisable() {
    // Dead entries of destroyed canvases go too; erasing never gives capacity back.
    std::erase_if(List(), [this](const Ref<Canvas>& r) { return !r || r == this; });
}

}  // namespace engine
