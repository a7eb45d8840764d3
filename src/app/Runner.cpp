#include "app/Runner.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/level/Level.h"
#include "engine/level/LevelManager.h"
#include "engine/level/StateDump.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/Scene.h"

namespace embedded {
extern const std::string_view defaultLevel;
}

namespace app {
using namespace engine;

int Run(const Options& o, std::ostream& out, std::ostream& err) {
    if (o.help) {
        out << Usage();
        return 0;
    }
    RegisterAllComponents();
    Time::Reset();
    Input::Reset();
    if (o.seed) Random::Seed(*o.seed);
    else Random::Unseed();

    InputScript script;
    LevelSource source;
    try {
        source = o.level.empty() ? LevelSource::Embedded("default level", embedded::defaultLevel)
                                 : LevelSource::FromFile(o.level);
        if (!o.input.empty()) {
            std::ifstream in(o.input, std::ios::binary);
            if (!in) throw LevelError(o.input + ": cannot be read");
            std::ostringstream text;
            text << in.rdbuf();
            script.Load(text.str(), o.input);
        }
    } catch (const LevelError& e) {
        err << e.what() << "\n";
        return 2;
    }

    Scene scene;
    FrameLoop loop;
    const float dt = float(o.dt);
    // The script's events must be in place before input is sampled.
    loop.AddHook(FramePhase::Input, [&] { script.Apply(Time::Elapsed()); });
    InstallModules(loop);

    LevelManager::SetStartLevel(source);
    try {
        Level::Load(source, scene);
    } catch (const LevelError& e) {
        err << e.what() << "\n";
        return 2;
    }
    Time::MarkLevelLoaded();

    long frames = 0;
    if (o.frames) frames = *o.frames;
    else frames = long(std::ceil((o.seconds ? *o.seconds : 10.0) / o.dt - 1e-6));

    const auto started = std::chrono::steady_clock::now();
    for (long i = 0; i < frames; ++i) {
        loop.RunFrame(dt);
        if (o.realtime) std::this_thread::sleep_until(started + std::chrono::duration<double>(o.dt * double(i + 1)));
    }

    if (!o.dump.empty()) {
        std::ofstream file(o.dump, std::ios::binary);
        file << StateDump::Build(scene, loop.framesRun(), Time::ElapsedPrecise()).dump(1) << "\n";
        if (!file) {
            err << o.dump << ": cannot be written\n";
            return 1;
        }
    }
    char summary[160];
    std::snprintf(summary, sizeof summary, "runner: %s, %llu frames, %.2f s, %zu objects, %zu routines running",
                  source.name.c_str(), (unsigned long long)loop.framesRun(), Time::ElapsedPrecise(),
                  scene.ObjectCount(), RoutineScheduler::Current().RunningCount());
    out << summary << "\n";
    RoutineScheduler::Current().Clear();
    return 0;
}

}  // namespace app
