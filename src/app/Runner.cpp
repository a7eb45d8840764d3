#include "app/Runner.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <thread>

#include "app/DefaultLevel.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/level/Level.h"
#include "engine/level/LevelManager.h"
#include "engine/level/LevelWatcher.h"
#include "engine/level/StateDump.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/HeadlessContext.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/Scene.h"
#include "engine/tools/TuningPanel.h"

namespace app {
using namespace engine;

namespace {
/// What draws this run: a window, an offscreen context for captures, or nothing at all.
struct Display {
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::HeadlessContext> headless;

    ~Display() {
        // GL objects go while their context is still current.
        render::UseBackend(nullptr);
    }
};

/// Opens what the options ask for; returns an error message on failure. A display that is
/// announced but cannot be used leaves the run headless, with a warning.
std::string OpenDisplay(const Options& o, Display& d, std::ostream& err) {
    if (!o.headless && platform::DisplayAvailable()) {
        try {
            platform::WindowSettings settings;
            settings.width = o.windowWidth;
            settings.height = o.windowHeight;
            d.window = platform::Window::Open(settings);
            render::UseBackend(render::MakeGlesBackend(render::GlTarget::Window));
            return {};
        } catch (const std::runtime_error& e) {
            d.window.reset();
            err << "runner: " << e.what() << "; running headless\n";
        }
    }
    try {
        if (!o.captureDir.empty()) {
            Screen::SetSize(o.windowWidth, o.windowHeight);
            d.headless = platform::HeadlessContext::Create();
            render::UseBackend(render::MakeGlesBackend(render::GlTarget::Offscreen));
        }
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

/// A broken scene limit ends the run: the budget as a run-time failure (1), a tree that nests
/// too deep or a clone into itself as the level's fault (2).
int EndOnLimit(const SceneLimitError& e, const LevelSource& source, std::ostream& err) {
    err << source.name << ": " << e.what() << "\n";
    return e.kind == SceneLimitError::Kind::Budget ? 1 : 2;
}
}  // namespace

int Run(const Options& o, std::ostream& out, std::ostream& err) {
    if (o.help) {
        out << Usage();
        return 0;
    }
    RegisterAllComponents();
    Time::Reset();
    Input::Reset();
    if (o.seed)
        Random::Seed(*o.seed);
    else
        Random::Unseed();

    InputScript script;
    LevelSource source;
    try {
        source = o.level.empty() ? LevelSource::Embedded("default level", embedded::defaultLevel)
                                 : LevelSource::FromFile(o.level);
        if (!o.input.empty()) {
            std::string text;
            if (std::string problem = Files::ReadWhole(o.input, Files::kInputScriptLimit, text); !problem.empty())
                throw LevelError(o.input + ": " + problem);
            script.Load(text, o.input);
        }
    } catch (const LevelError& e) {
        err << e.what() << "\n";
        return 2;
    }

    Display display;
    if (std::string problem = OpenDisplay(o, display, err); !problem.empty()) {
        err << "runner: " << problem << "\n";
        return 1;
    }
    if (!o.captureDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.captureDir, ec);
        if (ec) {
            err << "runner: " << o.captureDir << ": cannot be created: " << ec.message() << "\n";
            return 1;
        }
    }

    Scene scene;
    FrameLoop loop;
    const float dt = float(o.dt);
    // The script's events must be in place before input is sampled.
    loop.AddHook(FramePhase::Input, [&] { script.Apply(Time::Elapsed()); });
    // The first frame is captured, then one every captureEvery seconds of game time.
    double nextCapture = 0.0;
    if (!o.captureDir.empty()) {
        loop.AddHook(FramePhase::Input, [&] {
            if (Time::ElapsedPrecise() + 1e-6 < nextCapture) return;
            nextCapture += o.captureEvery;
            char name[32];
            std::snprintf(name, sizeof name, "frame_%05llu.png", (unsigned long long)Time::FrameCount());
            render::CaptureFrame(std::filesystem::path(o.captureDir) / name);
        });
    }
    InstallModules(loop);

    LevelManager::SetStartLevel(source);
    try {
        Level::Load(source, scene);
    } catch (const LevelError& e) {
        err << e.what() << "\n";
        return 2;
    } catch (const SceneLimitError& e) {
        return EndOnLimit(e, source, err);
    }
    Time::MarkLevelLoaded();

    LevelWatcher watcher;
    const bool watching = o.watch || (display.window && !o.level.empty());
    if (watching) {
        watcher.PollNow(scene);
        loop.AddHook(FramePhase::LevelLoad, [&] { watcher.Poll(scene); });
    }
    // The designer's inspector lives in the window only (F1); headless runs never make it.
    std::unique_ptr<tools::TuningPanel> inspector;
    if (display.window) {
        inspector = std::make_unique<tools::TuningPanel>();
        if (watching) {
            inspector->SetReloadError([&] { return watcher.error(); });
            inspector->SetOnSaved([&] { watcher.Acknowledge(); });
        }
        inspector->Install(loop);
    }

    // A reload reads the level's files again (textures, fonts); one that went missing or broke
    // since the start ends the run like a bad level at the start.
    try {
        if (display.window) {
            // Played until the window closes, unless the command line gives a length.
            platform::FramePacer pacer;
            for (long i = 0; !o.frames || i < *o.frames; ++i) {
                if (o.seconds && Time::ElapsedPrecise() + 1e-9 >= *o.seconds) break;
                const int fps = Time::TargetFrameRate();
                display.window->SetVsync(fps <= 0);
                const float measured = pacer.NextFrame(fps);
                if (!display.window->PumpEvents()) break;
                loop.RunFrame(inspector->GameDeltaTime(measured));
                if (const SceneLimitError* fault = scene.fault()) throw *fault;
                display.window->Present();
            }
        } else {
            long frames = 0;
            if (o.frames)
                frames = *o.frames;
            else
                frames = long(std::ceil((o.seconds ? *o.seconds : 10.0) / o.dt - 1e-6));

            const auto started = std::chrono::steady_clock::now();
            for (long i = 0; i < frames; ++i) {
                loop.RunFrame(dt);
                // A limit broken inside a hook that caught the error still ends the run.
                if (const SceneLimitError* fault = scene.fault()) throw *fault;
                if (o.realtime)
                    std::this_thread::sleep_until(started + std::chrono::duration<double>(o.dt * double(i + 1)));
            }
        }
    } catch (const LevelError& e) {
        err << e.what() << "\n";
        RoutineScheduler::Current().Clear();
        return 2;
    } catch (const SceneLimitError& e) {
        RoutineScheduler::Current().Clear();
        return EndOnLimit(e, source, err);
    }

    if (!o.dump.empty()) {
        std::ofstream file(o.dump, std::ios::binary);
        nlohmann::ordered_json dump = StateDump::Build(scene, loop.framesRun(), Time::ElapsedPrecise());
        // The last frame as built, drawn or not (headless runs build it for the null backend).
        const render::RenderStats& stats = render::LastFrameStats();
        dump["render"] = {{"drawCalls", stats.drawCalls},
                          {"triangles", stats.triangles},
                          {"cameras", stats.cameras},
                          {"objects", stats.objects}};
        file << dump.dump(1) << "\n";
        // What is still buffered only fails when the file is closed.
        file.close();
        if (!file) {
            err << o.dump << ": cannot be written\n";
            return 1;
        }
    }
    char summary[240];
    int length =
        std::snprintf(summary, sizeof summary, "runner: %s, %llu frames, %.2f s, %zu objects, %zu routines running",
                      source.name.c_str(), (unsigned long long)loop.framesRun(), Time::ElapsedPrecise(),
                      scene.ObjectCount(), RoutineScheduler::Current().RunningCount());
    if (render::IsDrawing() && length > 0 && size_t(length) < sizeof summary) {
        const render::RenderStats& stats = render::LastFrameStats();
        std::snprintf(summary + length, sizeof summary - size_t(length), ", last frame %d draw calls, %d triangles",
                      stats.drawCalls, stats.triangles);
    }
    out << summary << "\n";
    RoutineScheduler::Current().Clear();
    return 0;
}

}  // namespace app
