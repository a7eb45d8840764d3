/*
 * Turns a world position into a stereo pan, measured along the listener's right axis.
 */
#include "engine/audio/AudioListener.h"

#include <algorithm>

#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine {

void AudioListener::Describe(Description<AudioListener>& d) { d.Field("panWidth", &AudioListener::panWidth); }

float AudioListener::PanFor(Vec3 world) {
    for (AudioListener* l : Scene::All<AudioListener>(ComponentFilter::ActiveAndEnabled)) {
        const Transform& t = l->transform();
        const float side = glm::dot(world - t.position(), t.right());
        // Returns on the first pass, so only the first active listener counts. Three units right
        // with panWidth 6 gives 0.5.
        return l->panWidth > 0 ? std::clamp(side / l->panWidth, -1.0f, 1.0f) : 0.0f;
    }
    return 0.0f;
}

}  // namespace engine
