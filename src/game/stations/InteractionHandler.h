// The treatment controller: one in the scene, moved from station to station. At a station it
// brings the hand to its start point and hands it to the player; the hand then advances along
// the patient on its own while the player steers it sideways with the run's input, the avatar
// rides at the hand's position, and every cup spot the hand passes gets a cup (Cupping) or has
// its cup lifted (DeCupping). The station's exit ends it (CompleteMassage).
#pragma once

#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "game/stations/InteractionPhase.h"

namespace engine {
class Camera;
class ParticleEffect;
}  // namespace engine

namespace game {

class CupPoints;
class InteractionArea;
class MassageHand;

class InteractionHandler : public engine::Component {
public:
    using InteractionPhase = game::InteractionPhase;

    /// Sideways speed of the hand per unit of steering input, units per second.
    float horSpeed = 0.0f;
    /// Forward speed of the hand, units per second; the player cannot stop it.
    float verSpeed = 0.0f;
    /// The hand's local x stays within [-boundaryX, boundaryX].
    float boundaryX = 0.0f;
    /// The hand's resting world rotation, Euler degrees.
    engine::Vec3 gunInitRot{0.0f};
    /// The hand's local position after a station.
    engine::Vec3 gunInitPos{0.0f};
    /// The hand's start point, in the controller's local space.
    engine::Vec3 startPos{0.0f};
    /// Radius of the heal cast.
    float chkRad = 0.0f;
    std::vector<engine::Ref<CupPoints>> cuppings;
    engine::Ref<MassageHand> massageHand;
    engine::LayerMask skinLayer;
    engine::LayerMask painLayer;
    engine::LayerMask cupLayer;
    /// Orthographic, looking along +Z; its view square stands for the skin's texture space.
    engine::Ref<engine::Camera> healCam;
    /// The current station's phase; raised by one each time a station is given.
    InteractionPhase interPhase = InteractionPhase::Oil;
    /// Played when the fifth cup of the run is lifted.
    engine::Ref<engine::ParticleEffect> starFX;

    /// The hand's working local position.
    engine::Vec3 pos{0.0f};
    bool massageStarted = false;
    engine::Quat gunTarRot{1.0f, 0.0f, 0.0f, 0.0f};
    /// Cups lifted in the whole run; never reset.
    int removalCount = 0;
    /// The run's score at the stations: cups placed, and the spots offered, at every cupping
    /// station so far (the spots count from the hand-over).
    int cupsPlaced = 0;
    int cupSpots = 0;

    /// One frame of hand travel and steering; the avatar is put at the hand.
    void Move();
    /// Looks straight down from the hand's offset point for a cup spot and treats it.
    void CheckCups();
    /// Places (Cupping) or lifts (any other phase) the cup on one spot, through the hand.
    engine::Routine PlaceIt(engine::Ref<CupPoints> cupPoints);
    /// Brings the hand to its start point in half a second, then hands it to the player.
    engine::Routine StartMassage();
    /// Ends the station: hand stopped, avatar released 1 s later, next station 1 s after that.
    engine::Routine CompleteMassage();
    /// Heals the pain spot under the hand by `healPer`: the skin's texture coordinate under the
    /// hand is looked up in the heal camera's view.
    void PainHeal(float healPer);
    /// A floating "5" beside the hand.
    void RewardMoney();
    /// Makes `interactionArea` the controller's parent (world placement kept), then moves the
    /// controller to the station's interHanLocalPos.
    void SetInterParent(engine::Ref<InteractionArea> interactionArea);

    void OnUpdate() override;
    static void Describe(engine::Description<InteractionHandler>& d);
};

}  // namespace game
