// The ear of the run, usually on its camera: sources to its right are heard to the right.
#pragma once

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"

namespace engine {

class AudioListener final : public Component {
public:
    static void Describe(Description<AudioListener>& d);

    /// World units to the side at which a sound is heard fully on that side.
    float panWidth = 6.0f;

    /// -1..1 for a sound at `world`; 0 when no listener is active.
    static float PanFor(Vec3 world);
};

}  // namespace engine
