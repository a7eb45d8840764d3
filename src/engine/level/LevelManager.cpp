#include "engine/level/LevelManager.h"

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/level/Level.h"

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
    // The text is the one that loaded at the start, but its files are read again: one that went
    // missing since then throws LevelError to the runner, which ends the run with a clean error.
    Level::Reload(scene, start_);
    ++loads_;
}

int LoadsDone() { return loads_; }

}  // namespace engine::LevelManager
