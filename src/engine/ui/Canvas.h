// The root of a screen-space interface. Its subtree is laid out in screen pixels from the
// current screen size every frame and drawn over the 3D scene; a canvas inside another canvas
// is laid out and drawn as part of the outer one.
#pragma once

#include <vector>

#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"

namespace engine {

class Canvas final : public Component {
public:
    static void Describe(Description<Canvas>& d);

    /// Canvases draw in ascending order, later ones on top; equal orders keep the order in
    /// which they were enabled.
    int sortingOrder = 0;
    /// Screen pixels per canvas unit when the object has no enabled CanvasScaler.
    float scaleFactor = 1.0f;

    /// Screen pixels per canvas unit at the current screen size: the scaler's, else scaleFactor.
    float ScaleFactor() const;
    /// The outermost canvas (enabled, on `object` or above it) that lays `object` out, or null.
    static Canvas* Of(const SceneObject& object);
    /// Enabled canvases on active objects, in the order they were enabled.
    static const std::vector<Ref<Canvas>>& Enabled();

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
