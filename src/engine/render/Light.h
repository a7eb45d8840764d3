// The scene's sun: one directional light along the object's +Z, with a sky/ground ambient that
// fills the shadow side so nothing goes black. The first active light is used; without one the
// renderer lights from above and behind the camera's right shoulder.
#pragma once

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"

namespace engine {

/// A new Light's values, and the light of a scene that has none.
struct LightDefaults {
    static inline const Color color{1.0f, 0.97f, 0.92f, 1.0f};
    static constexpr float intensity = 0.6f;
    static inline const Color ambientSky{0.52f, 0.55f, 0.62f, 1.0f};
    static inline const Color ambientGround{0.38f, 0.36f, 0.36f, 1.0f};
};

class Light final : public Component {
public:
    static void Describe(Description<Light>& d);

    Color color = LightDefaults::color;
    float intensity = LightDefaults::intensity;
    /// Ambient from above (faces pointing up) and from below (faces pointing down).
    Color ambientSky = LightDefaults::ambientSky;
    Color ambientGround = LightDefaults::ambientGround;
};

}  // namespace engine
