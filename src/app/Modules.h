// The one place where the engine's modules and the game are wired into a run: component types
// are registered and each module hooks its frame work into the loop.
#pragma once

#include "app/CommandLine.h"

namespace engine {
class FrameLoop;
}

namespace app {

/// Registers the engine's modules and the game's components (idempotent).
void RegisterAllComponents();
/// Adds each module's frame hooks (input, physics, animation, rendering, level loads); the game
/// has none of its own.
void InstallModules(engine::FrameLoop& loop);

}  // namespace app
