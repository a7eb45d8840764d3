// A speed ramp across the track. At set-up it leaves its parent, centres itself on the track and
// draws its direction once for its whole life (also across reuse from a pool): +1 applies
// `posSpeed`, -1 `negSpeed`. The direction shows in its surface colour and in which way its
// striped surface (the second material) scrolls. While the avatar stands on it, every stay
// report sets the avatar's forward-speed factor for its next move.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"

namespace engine {
class Material;
}

namespace game {

class RampController : public engine::Component {
public:
    /// Scrolling speed of the surface texture, texture units per second.
    float speed = 0.0f;
    /// Forward-speed factor on a ramp of direction -1.
    float negSpeed = 0.0f;
    /// Forward-speed factor on a ramp of direction +1.
    float posSpeed = 0.0f;
    /// Element 0: the colour for direction -1; element 1: for +1.
    std::vector<engine::Color> col;

    /// The factor chosen at set-up.
    float dragSpeed = 1.0f;
    /// This ramp's own copy of its renderer's material 1 (the scrolling surface).
    std::shared_ptr<engine::Material> mat;
    int dir = 1;

    /// The direction for a random draw v in [0, 1]: above 0.5 gives +1, anything else -1.
    void ChooseDirection(float v);

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnTriggerStay(engine::Collider& other) override;
    static void Describe(engine::Description<RampController>& d);
};

}  // namespace game
