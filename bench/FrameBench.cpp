// Frame cost of the scene and routine machinery, and heap allocations per steady frame.
#include <benchmark/benchmark.h>

#include <optional>

#include "app/DefaultLevel.h"
#include "app/Runner.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/level/Level.h"
#include "engine/reflect/Description.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/routine/Routine.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/routine/Waits.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/Scene.h"
#include "support/AllocationCounter.h"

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
        // Appended: GCC 12 at -O2 takes `"o" + string` for an overlapping copy (a false -Wrestrict).
        SceneObject& o = scene.CreateObject(std::string("o").append(std::to_string(i)));
        auto& s = o.AddComponent<Spinner>();
        if (i % 50 == 0) s.StartRoutine(Pulse(&o.transform()));
    }
    for (int i = 0; i < 60; ++i) loop.RunFrame(1.0f / 30.0f);
    const uint64_t before = testing_support::AllocationCount();
    for (auto _ : state) loop.RunFrame(1.0f / 30.0f);
    state.counters["allocs/frame"] =
        benchmark::Counter(double(testing_support::AllocationCount() - before) / double(state.iterations()));
    RoutineScheduler::Current().Clear();
}
BENCHMARK(BM_FrameOf1000Components);

// Only frames of a run in progress are measured: the run reaches the end wall after about
// 62 s, and the result panel's idle frames that follow would dilute both the time and the
// allocations. Each stretch plays a fresh level from 13 s to 60 s (loading and warm-up are not
// measured). Allocations are split by whether the frame created objects: a pool growing to a
// new peak or the track cloning what it places is creation; every other frame is quiet (taking
// from a pool and putting back included) and must allocate nothing: "allocs/quiet frame" is 0.
void BM_DefaultLevelFrame(benchmark::State& state) {
    app::RegisterAllComponents();
    constexpr float kDt = 1.0f / 30.0f;
    constexpr int kWarmFrames = 400, kLastFrame = 1800;
    std::optional<Scene> scene;
    FrameLoop loop;
    app::InstallModules(loop);
    int frame = kLastFrame, runs = 0;
    uint64_t creatingFrames = 0, creatingAllocs = 0, otherAllocs = 0;
    for (auto _ : state) {
        if (frame == kLastFrame) {
            state.PauseTiming();
            RoutineScheduler::Current().Clear();
            scene.reset();
            Time::Reset();
            Random::Seed(uint64_t(++runs));
            scene.emplace();
            Level::Load(LevelSource::Embedded("default level", embedded::defaultLevel), *scene);
            for (frame = 0; frame < kWarmFrames; ++frame) loop.RunFrame(kDt);
            state.ResumeTiming();
        }
        const uint64_t created = scene->CreatedCount(), before = testing_support::AllocationCount();
        loop.RunFrame(kDt);
        const uint64_t allocs = testing_support::AllocationCount() - before;
        if (scene->CreatedCount() != created) {
            ++creatingFrames;
            creatingAllocs += allocs;
        } else {
            otherAllocs += allocs;
        }
        ++frame;
    }
    const double frames = double(state.iterations());
    state.counters["allocs/frame"] = benchmark::Counter(double(creatingAllocs + otherAllocs) / frames);
    state.counters["allocs/quiet frame"] = benchmark::Counter(double(otherAllocs) / (frames - double(creatingFrames)));
    state.counters["creating frames"] = benchmark::Counter(double(creatingFrames) / frames);
    RoutineScheduler::Current().Clear();
}
BENCHMARK(BM_DefaultLevelFrame);

// The frame should cost what is seen and running, not what exists: frames of a run in progress
// (as BM_DefaultLevelFrame) with N extra boxes, half of them switched off (as a pool's spares
// are) and half active but far behind the camera. Read the slope between the arguments.
void BM_DefaultLevelFrameWithExtraObjects(benchmark::State& state) {
    app::RegisterAllComponents();
    constexpr float kDt = 1.0f / 30.0f;
    constexpr int kWarmFrames = 400, kLastFrame = 1800;
    const auto box = Mesh::Primitive("box");
    std::optional<Scene> scene;
    FrameLoop loop;
    app::InstallModules(loop);
    int frame = kLastFrame, runs = 0;
    for (auto _ : state) {
        if (frame == kLastFrame) {
            state.PauseTiming();
            RoutineScheduler::Current().Clear();
            scene.reset();
            Time::Reset();
            Random::Seed(uint64_t(++runs));
            scene.emplace();
            Level::Load(LevelSource::Embedded("default level", embedded::defaultLevel), *scene);
            SceneObject& spares = scene->CreateObject("Spares");
            spares.SetActive(false);
            SceneObject& behind = scene->CreateObject("Behind");
            behind.transform().SetPosition({0, 0, -5000});
            for (int i = 0; i < int(state.range(0)); ++i) {
                SceneObject& o = scene->CreateObject("extra", &(i % 2 ? spares : behind).transform());
                o.transform().SetLocalPosition({float(i % 10), 0, float(i / 10)});
                o.AddComponent<MeshRenderer>().mesh = box;
            }
            for (frame = 0; frame < kWarmFrames; ++frame) loop.RunFrame(kDt);
            state.ResumeTiming();
        }
        loop.RunFrame(kDt);
        ++frame;
    }
    RoutineScheduler::Current().Clear();
}
BENCHMARK(BM_DefaultLevelFrameWithExtraObjects)->Arg(0)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_DefaultLevelLoad(benchmark::State& state) {
    app::RegisterAllComponents();
    for (auto _ : state) {
        Scene scene;
        Level::Load(LevelSource::Embedded("default level", embedded::defaultLevel), scene);
        RoutineScheduler::Current().Clear();
    }
}
BENCHMARK(BM_DefaultLevelLoad);

// A hot reload as the level watcher does it when the file changes: the new text checked whole in
// a scratch scene, then swapped in for the running level.
void BM_DefaultLevelHotReload(benchmark::State& state) {
    app::RegisterAllComponents();
    const LevelSource source = LevelSource::Embedded("default level", embedded::defaultLevel);
    Scene scene;
    Level::Load(source, scene);
    for (auto _ : state) {
        Level::Check(source);
        Level::Reload(scene, source);
    }
    RoutineScheduler::Current().Clear();
}
BENCHMARK(BM_DefaultLevelHotReload)->Unit(benchmark::kMillisecond);
}  // namespace
