// The root of a screen-space interface. Its subtree is laid out in screen pixels from the
// current screen size every frame and drawn over the 3D scene; a canvas inside another canvas
// is laid out and drawn as part of the outer one.
#pragma once

#include <cstdint>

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
    /// Counts up each time a canvas is enabled: the tie-break of equal sorting orders.
    uint64_t EnableSerial() const { return enableSerial_; }

    void OnEnable() override;

private:
    uint64_t enableSerial_ = 0;
};

}  // namespace engine
