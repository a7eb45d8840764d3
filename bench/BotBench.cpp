// What the play bot adds to a headless run of the default level: whole runs from load to the
// end wall with and without it (the bot's finger moves through the input module like a player's,
// so both runs do the same work but for the bot's own looking).
#include <benchmark/benchmark.h>

#include "app/DefaultLevel.h"
#include "app/Runner.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/level/Level.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/Scene.h"
#include "game/bot/PlayBot.h"
#include "support/AllocationCounter.h"

using namespace engine;

namespace {
// 70 s at 30 frames a second: up to the end wall.
constexpr int kFrames = 2100;

void BM_DefaultLevelRun(benchmark::State& state) {
    const bool withBot = state.range(0) != 0;
    app::RegisterAllComponents();
    uint64_t allocs = 0, frames = 0;
    for (auto _ : state) {
        Time::Reset();
        Input::Reset();
        Random::Seed(1);
        Scene scene;
        FrameLoop loop;
        game::PlayBot bot(1);
        if (withBot) loop.AddHook(FramePhase::Input, [&] { bot.Frame(); });
        app::InstallModules(loop);
        Level::Load(LevelSource::Embedded("default level", embedded::defaultLevel), scene);
        const uint64_t before = testing_support::AllocationCount();
        for (int i = 0; i < kFrames; ++i) loop.RunFrame(1.0f / 30.0f);
        allocs += testing_support::AllocationCount() - before;
        frames += kFrames;
        RoutineScheduler::Current().Clear();
    }
    state.counters["allocs/frame"] = benchmark::Counter(double(allocs) / double(frames));
    Input::Reset();
}
BENCHMARK(BM_DefaultLevelRun)->ArgName("bot")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}  // namespace
