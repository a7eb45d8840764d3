// Level loads requested by the game ("load the level with build index 0") happen at the end of
// the frame, after deferred destruction. Index 0 is the level the run started with.
#pragma once

#include "engine/level/Level.h"

namespace engine {

class Scene;

namespace LevelManager {

/// The level of build index 0.
void SetStartLevel(LevelSource source);
const LevelSource& StartLevel();
/// Asks for a load at the end of this frame; only index 0 exists.
void LoadLevel(int buildIndex);
bool LoadPending();
/// Frame loop: clears the scene and its routines and loads the level again.
void PerformPendingLoad(Scene& scene);
/// Loads that have happened since the run began.
int LoadsDone();

}  // namespace LevelManager
}  // namespace engine
