#include "app/Modules.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/level/LevelManager.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/Scene.h"

namespace app {
using namespace engine;

void RegisterAllComponents() {}

void InstallModules(FrameLoop& loop) {
    loop.AddHook(FramePhase::Input, [] { Input::BeginFrame(Time::DeltaTime()); });
    loop.AddHook(FramePhase::LevelLoad, [] { LevelManager::PerformPendingLoad(Scene::Current()); });
}

}  // namespace app
