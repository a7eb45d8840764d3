// Frame cost of the scene and routine machinery, and heap allocations per steady frame.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "app/DefaultLevel.h"
#include "app/Runner.h"
#include "engine/core/Time.h"
#include "engine/level/Level.h"
#include "engine/reflect/Description.h"
#include "engine/routine/Routine.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/routine/Waits.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {
class Spinner : public Component {
public:
    float speed = 90.0f;
    void OnUpdate() override {
        transform().SetLocalRotation(transform().localRotation() * AngleAxis(speed * Time::DeltaTime(), {0, 1, 0}));
    }
};

Routine Pulse(Transform* t) {
    for (;;) {
        t->SetLocalScale(Vec3(1.0f + 0.1f * float(Time::FrameCount() % 10)));
        co_await NextFrame{};
        co_await Seconds{0.1f};
        co_await EndOfFrame{};
    }
}

void BM_FrameOf1000Components(benchmark::State& state) {
    Time::Reset();
    Scene scene;
    FrameLoop loop;
    for (int i = 0; i < 1000; ++i) {
        SceneObject& o = scene.CreateObject("o" + std::to_string(i));
        auto& s = o.AddComponent<Spinner>();
        if (i % 50 == 0) s.StartRoutine(Pulse(&o.transform()));
    }
    for (int i = 0; i < 60; ++i) loop.RunFrame(1.0f / 30.0f);
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) loop.RunFrame(1.0f / 30.0f);
    state.counters["allocs/frame"] =
        benchmark::Counter(double(bench::AllocationCount() - before) / double(state.iterations()));
    RoutineScheduler::Current().Clear();
}
BENCHMARK(BM_FrameOf1000Components);

void BM_DefaultLevelFrame(benchmark::State& state) {
    app::RegisterAllComponents();
    Time::Reset();
    Scene scene;
    FrameLoop loop;
    app::InstallModules(loop);
    Level::Load(LevelSource::Embedded("default level", embedded::defaultLevel), scene);
    // Past the practice targets (their first hits clone effects and copy materials): from here
    // on bullets and effects come from their pools.
    for (int i = 0; i < 400; ++i) loop.RunFrame(1.0f / 30.0f);
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) loop.RunFrame(1.0f / 30.0f);
    state.counters["allocs/frame"] =
        benchmark::Counter(double(bench::AllocationCount() - before) / double(state.iterations()));
    RoutineScheduler::Current().Clear();
}
BENCHMARK(BM_DefaultLevelFrame);

void BM_DefaultLevelLoad(benchmark::State& state) {
    app::RegisterAllComponents();
    for (auto _ : state) {
        Scene scene;
        Level::Load(LevelSource::Embedded("default level", embedded::defaultLevel), scene);
        RoutineScheduler::Current().Clear();
    }
}
BENCHMARK(BM_DefaultLevelLoad);
}  // namespace
