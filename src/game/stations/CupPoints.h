// A spot on the patient where a cup can stand. It shows a ring until a cup is set on it;
// setting or lifting a cup plays its effect and pops and fades its pain spot. The treatment
// controller finds it by its own collider (on the controller's cupLayer) and the hand calls it.
#pragma once

#include "engine/reflect/Description.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"

namespace engine {
class LineRenderer;
class MeshRenderer;
class ParticleEffect;
}  // namespace engine

namespace game {

class PainController;

class CupPoints : public engine::Component {
public:
    /// Radius of the ring, in the spot's local units.
    float rad = 0.0f;
    /// The pain spot this cup spot pops and fades.
    engine::Ref<PainController> painCon;

    /// First particle effect on the spot or its children.
    engine::Ref<engine::ParticleEffect> cupFX;
    /// The cup standing on the spot; shown while a cup is on it.
    engine::Ref<engine::MeshRenderer> meshRen;
    /// The ring.
    engine::Ref<engine::LineRenderer> lr;

    /// Fills the ring: 20 points for 18 steps of 20 degrees at half the radius above the spot,
    /// so the last two points lie on the first two and the band closes with one overlap.
    void SetLR();
    /// Cup shown, ring hidden, effect played; the pain spot pops in and fades in over 2 s.
    void PlaceCup();
    /// Cup hidden (the ring stays hidden), effect played; the pain spot pops with the reverse
    /// curve and fades out over 2 s, from full even if it was never faded in.
    void RemoveCup();
    /// Fades the pain spot in (`dir` 1) or out (-1) by `speed` alpha per second; the first
    /// step runs at once.
    engine::Routine ColorIt(int dir, float speed);
    /// Switches the spot's own collider back on, so a later station can find it.
    void UpdateCollider();

    void OnStart() override;
    // Moments the level binds (a sound, most often); nothing happens when left empty.
    /// A cup was set on this spot.
    engine::Event onCupPlaced;
    /// The cup was lifted off this spot.
    engine::Event onCupLifted;

    static void Describe(engine::Description<CupPoints>& d);
};

}  // namespace game
