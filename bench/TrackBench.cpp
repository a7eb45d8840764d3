// The default level's track in steady play: what the streams clone and allocate once their
// pools have grown, measured over windows of the no-input run (seconds from the start).
#include <benchmark/benchmark.h>

#include <vector>

#include "app/DefaultLevel.h"
#include "app/Runner.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/level/Level.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/Scene.h"
#include "game/track/AutoDestruct.h"
#include "support/AllocationCounter.h"

using namespace engine;

namespace {

uint64_t NewestId(const Scene& scene, std::vector<SceneObject*>& scratch) {
    scratch.clear();
    scene.CollectObjects(scratch);
    uint64_t newest = 0;
    for (const SceneObject* o : scratch) newest = std::max(newest, o->id());
    return newest;
}

// Counts objects created after `sinceId` that carry an AutoDestruct: clones of track templates.
int TrackClonesSince(const Scene& scene, uint64_t sinceId, std::vector<SceneObject*>& scratch) {
    scratch.clear();
    scene.CollectObjects(scratch);
    int clones = 0;
    for (const SceneObject* o : scratch)
        if (o->id() > sinceId && o->GetComponent<game::AutoDestruct>()) ++clones;
    return clones;
}

void BM_DefaultLevelTrackSteadyPlay(benchmark::State& state) {
    app::RegisterAllComponents();
    const int kWarmFrames = int(state.range(0)) * 30;
    const int kSteadyFrames = int(state.range(1) - state.range(0)) * 30;
    std::vector<SceneObject*> scratch;
    double allocs = 0, trackClones = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Time::Reset();
        Random::Seed(uint64_t(state.iterations()) + 11);
        Scene scene;
        FrameLoop loop;
        app::InstallModules(loop);
        Level::Load(LevelSource::Embedded("default level", embedded::defaultLevel), scene);
        for (int i = 0; i < kWarmFrames; ++i) loop.RunFrame(1.0f / 30.0f);
        const uint64_t newest = NewestId(scene, scratch);
        const uint64_t before = testing_support::AllocationCount();
        state.ResumeTiming();
        for (int i = 0; i < kSteadyFrames; ++i) loop.RunFrame(1.0f / 30.0f);
        state.PauseTiming();
        allocs += double(testing_support::AllocationCount() - before);
        trackClones += TrackClonesSince(scene, newest, scratch);
        frames += kSteadyFrames;
        RoutineScheduler::Current().Clear();
        state.ResumeTiming();
    }
    state.counters["allocs/frame"] = benchmark::Counter(allocs / frames);
    state.counters["trackClones/run"] = benchmark::Counter(trackClones / double(state.iterations()));
}
// Windows of the run in seconds: the whole track after its first 10 s, and its stretches
// between the skip zones' spawns (slots in a zone are destroyed, so the pools clone again once).
BENCHMARK(BM_DefaultLevelTrackSteadyPlay)
    ->Args({10, 60})
    ->Args({10, 25})
    ->Args({25, 45})
    ->Args({45, 60})
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

}  // namespace
