/*
 * Runs one frame as a fixed sequence of engine steps, with the hooks of each phase called in
 * between in the order they were added.
 */
#include "engine/scene/FrameLoop.h"

#include "engine/core/Time.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/Scene.h"

namespace engine {

void FrameLoop::AddHook(FramePhase phase, Hook hook) { hooks_.emplace_back(phase, std::move(hook)); }

void FrameLoop::RunPhase(FramePhase phase) {
    for (auto& [p, hook] : hooks_)
        if (p == phase) hook();
}

void FrameLoop::RunFrame(float deltaTime) {
    Time::BeginFrame(deltaTime);
    RoutineScheduler& routines = RoutineScheduler::Current();
    // Needs the time advanced just above, and has to precede any code that may start a routine
    // this frame.
    routines.BeginFrame(Time::FrameCount(), Time::ElapsedPrecise());
    RunPhase(FramePhase::Input);
    Scene::Current().RunStarts();
    RunPhase(FramePhase::Physics);
    Scene::Current().RunUpdates();
    routines.ResumeFrameWaits();
    RunPhase(FramePhase::Animation);
    RunPhase(FramePhase::Render);
    routines.ResumeEndOfFrame();
    // After the end-of-frame routines, so what they destroy is flushed in the same frame.
    Scene::Current().FlushDestroyed();
    RunPhase(FramePhase::LevelLoad);
    ++framesRun_;
}

}  // namespace engine
