/*
 * Forwards component registration to the engine, then the game, and hook installation to the
 * engine alone.
 */
#include "app/Modules.h"
#include "engine/Engine.h"
#include "game/GameComponents.h"

namespace app {

void RegisterAllComponents() {
    engine::RegisterEngineTypes();
    game::RegisterComponents();
}

void InstallModules(engine::FrameLoop& loop) { engine::InstallEngineModules(loop); }

}  // namespace app
