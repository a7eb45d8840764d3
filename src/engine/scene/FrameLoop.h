// One frame of the game, in a fixed order: time, input, OnStart, physics, OnUpdate, routines,
// animators, rendering, end-of-frame routines, destruction and level loads.
// Modules hook their work into a phase; the loop itself knows none of them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class Scene;

enum class FramePhase {
    Input,      ///< after time advanced, before OnStart
    Physics,    ///< after OnStart: sync colliders, report triggers
    Animation,  ///< after routines: animators advance, events fire
    Render,     ///< after animators; before end-of-frame routines
    LevelLoad,  ///< after deferred destruction
};

class FrameLoop {
public:
    using Hook = std::function<void()>;

    /// Runs `hook` every frame in `phase`, after the hooks added before it.
    void AddHook(FramePhase phase, Hook hook);
    /// One frame of `deltaTime` seconds on the current scene.
    void RunFrame(float deltaTime);
    uint64_t framesRun() const { return framesRun_; }

private:
    void RunPhase(FramePhase phase);

    std::vector<std::pair<FramePhase, Hook>> hooks_;
    uint64_t framesRun_ = 0;
};

}  // namespace engine
