// A practice target for the open stretch of a level: it stops every bullet that enters its
// trigger volume, with the bullet's hit effect, a flash and a small swell, and stays standing.
#pragma once

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"

namespace game {

class ShootingTarget : public engine::Component {
public:
    /// Peak of the material's "_Flash" on a hit.
    float maxFlash = 0.5f;
    /// Swell on a hit, as a fraction of the target's scale.
    float swell = 0.08f;
    int hits = 0;

    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Description<ShootingTarget>& d);

private:
    engine::Vec3 baseScale_{1.0f};
};

}  // namespace game
