#include "engine/level/LevelManager.h"

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/Scene.h"

namespace engine::LevelManager {
namespace {
LevelSource start_;
bool pending_ = false;
int loads_ = 0;
}  // namespace

void SetStartLevel(LevelSource source) { start_ = std::move(source); }
const LevelSource& StartLevel() { return start_; }

void LoadLevel(int buildIndex) {
    if (buildIndex != 0) {
        Log::Error("no level with build index " + std::to_string(buildIndex));
        return;
    }
    pending_ = true;
}

bool LoadPending() { return pending_; }

void PerformPendingLoad(Scene& scene) {
    if (!pending_) return;
    pending_ = false;
    RoutineScheduler::Current().Clear();
    scene.Clear();
    // The text is the one that loaded at the start, but its files are read again: one that went
    // missing since then throws LevelError to the runner, which ends the run with a clean error.
    Level::Load(start_, scene);
    Time::MarkLevelLoaded();
    ++loads_;
}

int LoadsDone() { return loads_; }

}  // namespace engine::LevelManager
