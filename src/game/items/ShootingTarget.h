// A practice target for the open stretch of a level: it stops every bullet that enters its
// trigger volume, with the bullet's hit effect, a flash and a small swell. The avatar does not
// run through it: at the touch the target tips over aside, away from the avatar, lies there
// with its collider off, and stands again when its object is reused from a pool.
#pragma once

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/ui/Button.h"

namespace game {

class ShootingTarget : public engine::Component {
public:
    /// Peak of the material's "_Flash" on a hit.
    float maxFlash = 0.5f;
    /// Swell on a hit, as a fraction of the target's scale.
    float swell = 0.08f;
    /// The fall after the avatar's touch lasts 1 / knockSpeed seconds.
    float knockSpeed = 3.0f;
    int hits = 0;
    bool knocked = false;

    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnTriggerEnter(engine::Collider& other) override;
    // Moments the level binds (a sound, most often); nothing happens when left empty.
    /// A bullet hit the target.
    engine::Event onHit;

    static void Describe(engine::Description<ShootingTarget>& d);

private:
    void KnockOver(const engine::SceneObject& player);

    bool started_ = false;
    engine::Vec3 baseScale_{1.0f};
    engine::Vec3 basePosition_{0.0f};
    engine::Quat baseRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace game
