/*
 * Pairs the game's component classes, from effects and flow through items, player, stations and
 * track, with the string names the engine registers them under. It is one flat run of calls that
 * keeps no state of its own and passes no result from one call to the next. A component class
 * added to the game needs its header included and a call here.
 */
#include "game/GameComponents.h"

#include "engine/reflect/Description.h"
#include "game/effects/AutoDestructParticle.h"
#include "game/effects/CashHandler.h"
#include "game/effects/ParticleController.h"
#include "game/effects/ParticleSpawner.h"
#include "game/effects/RunEffects.h"
#include "game/flow/EndArea.h"
#include "game/flow/GameManager.h"
#include "game/flow/ResultPanel.h"
#include "game/flow/RunProgress.h"
#include "game/flow/UIManager.h"
#include "game/items/BottleCollector.h"
#include "game/items/ColorFiller.h"
#include "game/items/Multiplier.h"
#include "game/items/ShootingTarget.h"
#include "game/items/SpaBottle.h"
#include "game/player/Bullet.h"
#include "game/player/GunController.h"
#include "game/player/PlayerMovement.h"
#include "game/stations/CupPoints.h"
#include "game/stations/InteractionArea.h"
#include "game/stations/InteractionHandler.h"
#include "game/stations/MakeupCamTar.h"
#include "game/stations/MassageHand.h"
#include "game/stations/PainController.h"
#include "game/stations/StationHint.h"
#include "game/toolkit/CapScreenShot.h"
#include "game/track/AutoDestruct.h"
#include "game/track/RampController.h"
#include "game/track/SpawnController.h"

namespace game {

// The class is given twice, as template argument and as text, and the compiler checks only the
// first: a misspelt string still builds and registers the class under the wrong name.
void RegisterComponents() {
    engine::RegisterComponent<GameManager>("GameManager");
    engine::RegisterComponent<PlayerMovement>("PlayerMovement");
    engine::RegisterComponent<GunController>("GunController");
    engine::RegisterComponent<Bullet>("Bullet");
    engine::RegisterComponent<ParticleSpawner>("ParticleSpawner");
    engine::RegisterComponent<AutoDestructParticle>("AutoDestructParticle");
    engine::RegisterComponent<ShootingTarget>("ShootingTarget");
    engine::RegisterComponent<Multiplier>("Multiplier");
    engine::RegisterComponent<SpawnController>("SpawnController");
    // Not the same class as AutoDestructParticle above; the strings differ only in the ending, so
    // swapping them would compile and cross the two types.
    engine::RegisterComponent<AutoDestruct>("AutoDestruct");
    engine::RegisterComponent<RampController>("RampController");
    engine::RegisterComponent<CupPoints>("CupPoints");
    engine::RegisterComponent<PainController>("PainController");
    engine::RegisterComponent<MassageHand>("MassageHand");
    engine::RegisterComponent<MakeupCamTar>("MakeupCamTar");
    engine::RegisterComponent<InteractionHandler>("InteractionHandler");
    engine::RegisterComponent<InteractionArea>("InteractionArea");
    engine::RegisterComponent<ParticleController>("ParticleController");
    engine::RegisterComponent<CashHandler>("CashHandler");
    engine::RegisterComponent<UIManager>("UIManager");
    engine::RegisterComponent<EndArea>("EndArea");
    // PlayBot asks Scene::All for SpaBottle, Multiplier, CupPoints and MassageHand by C++ type, so
    // those queries do not mention the strings given here.
    engine::RegisterComponent<SpaBottle>("SpaBottle");
    engine::RegisterComponent<ColorFiller>("ColorFiller");
    engine::RegisterComponent<BottleCollector>("BottleCollector");
    engine::RegisterComponent<CapScreenShot>("CapScreenShot");
    engine::RegisterComponent<RunEffects>("RunEffects");
    engine::RegisterComponent<StationHint>("StationHint");
    engine::RegisterComponent<RunProgress>("RunProgress");
    engine::RegisterComponent<ResultPanel>("ResultPanel");
}

}  // namespace game
