/*
 * Registers the light's colour, intensity and two ambient colours with reflection under their
 * member names.
 */
#include "engine/render/Light.h"

namespace engine {

void Light::Describe(Description<Light>& d) {
    d.Field("color", &Light::color);
    d.Field("intensity", &Light::intensity);
    d.Field("ambientSky", &Light::ambientSky);
    d.Field("ambientGround", &Light::ambientGround);
}

}  // namespace engine
