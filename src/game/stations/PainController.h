// A pain spot on the patient: a sprite whose alpha the cup spots fade and that heals away.
// It lies where the treatment controller's heal cast finds it (on its painLayer, in the view
// of the heal camera), and once fully healed it is neither drawn nor found again.
#pragma once

#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"

namespace engine {
class Collider;
class SpriteRenderer;
}  // namespace engine

namespace game {

class PainController : public engine::Component {
public:
    /// How far the spot has healed, 0..1.
    float healVal = 0.0f;
    /// The spot's picture; white with an alpha the code sets.
    engine::Ref<engine::SpriteRenderer> sprRen;
    /// What the heal cast finds.
    engine::Ref<engine::Collider> coll;

    /// Takes the sprite renderer of the spot's own object.
    void SetSprRen();
    /// Adds `healPt` (may be negative); at 1 or more the spot stops being drawn and found for
    /// good. The alpha becomes 1 - healVal.
    void Heal(float healPt);
    float GetHealPercent() const { return healVal; }

    void OnCreate() override;
    // Moments the level binds (a sound, most often); nothing happens when left empty.
    /// The rubbing hand healed this spot: raised with the healed share.
    engine::Event onHeal;

    static void Describe(engine::Description<PainController>& d);
};

}  // namespace game
