// Cost of routines: starting and finishing one, and a frame of many routines waiting a frame.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/routine/Routine.h"
#include "engine/routine/RoutineOwner.h"
#include "engine/routine/RoutineScheduler.h"

namespace {

class BenchOwner : public engine::RoutineOwner {};

engine::Routine Instant(int* runs) {
    ++*runs;
    co_return;
}

engine::Routine EveryFrame(int* resumes) {
    for (;;) {
        co_await engine::NextFrame{};
        ++*resumes;
    }
}

// Frame allocation from the pool, the first step, handle and owner bookkeeping, and destruction.
void BM_RoutineStartAndFinish(benchmark::State& state) {
    engine::RoutineScheduler::Current().Clear();
    BenchOwner owner;
    int runs = 0;
    for (auto _ : state) {
        owner.StartRoutine(Instant(&runs));
    }
    benchmark::DoNotOptimize(runs);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoutineStartAndFinish);

// One frame (BeginFrame plus both phases) with 100 routines that each wait for the next frame.
void BM_HundredRoutinesWaitingNextFrame(benchmark::State& state) {
    constexpr int kRoutines = 100;
    engine::RoutineScheduler& scheduler = engine::RoutineScheduler::Current();
    scheduler.Clear();
    BenchOwner owner;
    int resumes = 0;
    for (int i = 0; i < kRoutines; ++i) owner.StartRoutine(EveryFrame(&resumes));
    uint64_t frame = scheduler.Frame();
    double time = scheduler.Time();
    for (auto _ : state) {
        scheduler.BeginFrame(++frame, time += 1.0 / 60.0);
        scheduler.ResumeFrameWaits();
        scheduler.ResumeEndOfFrame();
    }
    benchmark::DoNotOptimize(resumes);
    state.SetItemsProcessed(state.iterations() * kRoutines);
    owner.StopAllRoutines();
}
BENCHMARK(BM_HundredRoutinesWaitingNextFrame);

}  // namespace
