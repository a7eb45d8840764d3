// The hand the player steers over the patient. Its animator has the states "PlaceIt" and
// "RemoveIt" on its first layer, entered by triggers of the same names; the routines below
// follow those states to set cups down and lift them off at the right moment.
#pragma once

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "game/stations/InteractionPhase.h"

namespace engine {
class Animator;
}

namespace game {

class CupPoints;

class MassageHand : public engine::Component {
public:
    /// Local point the controller casts its cup-finding ray down from.
    engine::Vec3 offset{0.0f};
    engine::Ref<engine::Animator> anim;
    /// The cup the hand holds; shown and hidden by the code.
    engine::Ref<engine::Transform> cup;

    /// Switches the spot's collider off at once, plays "PlaceIt", and sets the cup down once
    /// the state has passed 0.7 (after one end of frame).
    engine::Routine PlaceCup(engine::Ref<CupPoints> cupPoints);
    /// Switches the spot's collider off, plays "RemoveIt", lifts the cup into the hand as soon
    /// as the state is entered and hides the hand's cup past 0.9.
    engine::Routine RemoveCup(engine::Ref<CupPoints> cupPoints);
    /// De-cupping starts with an empty hand; other phases need nothing.
    void PrepareHand(InteractionPhase interactionPhase);

    static void Describe(engine::Description<MassageHand>& d);
};

}  // namespace game
