#include "app/Runner.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <random>
#include <sstream>
#include <thread>

#include "app/DefaultLevel.h"
#include "app/RunAids.h"
#include "engine/audio/Audio.h"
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
#include "engine/render/Font.h"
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
    /// Made with the window's context while the window opens; in use once the context is.
    std::unique_ptr<render::Backend> windowBackend;
    // After the backend: the window goes first, waiting for what still makes it.
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::HeadlessContext> headless;

    ~Display() {
        // GL objects go while their context is still current.
        render::UseBackend(nullptr);
    }
};

/// What a run without a window draws with: an offscreen context for captures, or nothing.
std::string OpenHeadless(const Options& o, Display& d) {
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

/// Opens what the options ask for; returns an error message on failure. A display that is
/// announced but cannot be used leaves the run headless, with a warning. A window's context may
/// still be in the making (FinishDisplay).
std::string OpenDisplay(const Options& o, Display& d, std::ostream& err) {
    if (!o.headless && platform::DisplayAvailable()) {
        try {
            platform::WindowSettings settings;
            settings.width = o.windowWidth;
            settings.height = o.windowHeight;
            d.window = platform::Window::Open(
                settings, [&d] { d.windowBackend = render::MakeGlesBackend(render::GlTarget::Window); });
            return {};
        } catch (const std::runtime_error& e) {
            d.window.reset();
            d.windowBackend.reset();
            err << "runner: " << e.what() << "; running headless\n";
        }
    }
    return OpenHeadless(o, d);
}

/// Draws with the window once its context is made: until then the level loads. A context that
/// cannot be made leaves the run headless, as a window that cannot open does, without its sound
/// device.
std::string FinishDisplay(const Options& o, Display& d, std::ostream& err) {
    if (!d.window) return {};
    try {
        d.window->WaitForContext();
        render::UseBackend(std::move(d.windowBackend));
        return {};
    } catch (const std::runtime_error& e) {
        d.window.reset();
        d.windowBackend.reset();
        Audio::CloseDevice();
        err << "runner: " << e.what() << "; running headless\n";
    }
    return OpenHeadless(o, d);
}

/// A broken scene limit ends the run: the budget as a run-time failure (1), a tree that nests
/// too deep or a clone into itself as the level's fault (2).
int EndOnLimit(const SceneLimitError& e, const LevelSource& source, std::ostream& err) {
    err << ShownPath(source.name) << ": " << e.what() << "\n";
    return e.kind == SceneLimitError::Kind::Budget ? 1 : 2;
}
}  // namespace

struct Session::State {
    State(const Options& options, std::ostream& outStream, std::ostream& errStream, Pacing paced)
        : o(options), out(outStream), err(errStream), pacing(paced) {}

    const Options o;
    std::ostream& out;
    std::ostream& err;
    const Pacing pacing;
    int status = 0;
    bool opened = false;

    /// The sound device and a recording end with the session, however it ends.
    struct AudioRun {
        ~AudioRun() {
            Audio::FinishRecording();
            Audio::CloseDevice();
        }
    } audio;

    // Declared in the order they are needed, so they go in the reverse: the hooks in the loop
    // and the inspector refer to the script and the watcher, GL objects go before the display.
    InputScript script;
    LevelSource source;
    Display display;
    Scene scene;
    FrameLoop loop;
    RunAids aids{o};
    // The first frame is captured, then one every captureEvery seconds of game time.
    double nextCapture = 0.0;
    LevelWatcher watcher;
    bool watching = false;
    std::unique_ptr<tools::TuningPanel> inspector;

    platform::FramePacer pacer;
    long frame = 0;
    long frames = 0;  ///< a headless run's length
    /// Full-speed frames of game time run so far: a slowed frame counts for its time scale, so
    /// --seconds stays game time through a slow beat.
    double gameFrames = 0.0;
    /// The length is game time (--seconds, or the default), not a count of frames.
    bool byGameTime = false;
    std::chrono::steady_clock::time_point started;

    /// Ends the run with `code`; always false, for Step's and Open's returns.
    bool Fail(int code) {
        status = code;
        return false;
    }
};

Session::Session(const Options& options, std::ostream& out, std::ostream& err, Pacing pacing)
    : state_(std::make_unique<State>(options, out, err, pacing)) {}

Session::~Session() = default;

int Session::status() const { return state_->status; }
Scene& Session::scene() { return state_->scene; }
unsigned long long Session::framesRun() const { return state_->loop.framesRun(); }

bool Session::Open() {
    State& s = *state_;
    const Options& o = s.o;
    std::ostream& out = s.out;
    std::ostream& err = s.err;
    if (o.help) {
        out << Usage();
        return false;
    }
    RegisterAllComponents();
    Time::Reset();
    Input::Reset();
    if (o.seed)
        Random::Seed(*o.seed);
    else
        Random::Unseed();

    try {
        s.source = o.level.empty() ? LevelSource::Embedded("default level", embedded::defaultLevel)
                                   : LevelSource::FromFile(o.level);
        if (!o.input.empty()) {
            std::string text;
            if (std::string problem = Files::ReadWhole(o.input, Files::kInputScriptLimit, text); !problem.empty())
                throw LevelError(ShownPath(o.input) + ": " + problem);
            s.script.Load(text, o.input);
        }
    } catch (const LevelError& e) {
        err << e.what() << "\n";
        return s.Fail(2);
    }

    // A recording replays with the seed and the screen it was made with, unless told otherwise;
    // the bot and a new recording draw a seed when none is given and say which.
    const InputScript::Recorded& recorded = s.script.recorded();
    std::optional<unsigned long long> seed = o.seed ? o.seed : recorded.seed;
    if (!seed && s.aids.NeedsSeed()) {
        seed = (uint64_t(std::random_device{}()) << 32) | std::random_device{}();
        out << "runner: seed " << *seed << "\n";
    }
    if (seed) Random::Seed(*seed);
    Options shown = o;
    if (recorded.screenWidth > 0) {
        shown.windowWidth = recorded.screenWidth;
        shown.windowHeight = recorded.screenHeight;
    }

    if (std::string problem = OpenDisplay(shown, s.display, err); !problem.empty()) {
        err << "runner: " << problem << "\n";
        return s.Fail(1);
    }
    if (!s.display.window && recorded.screenWidth > 0) Screen::SetSize(recorded.screenWidth, recorded.screenHeight);
    if (std::string problem = s.aids.Open(seed); !problem.empty()) {
        err << "runner: " << problem << "\n";
        return s.Fail(1);
    }
    if (!o.captureDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.captureDir, ec);
        if (ec) {
            err << "runner: " << ShownPath(o.captureDir) << ": cannot be created: " << ec.message() << "\n";
            return s.Fail(1);
        }
    }

    // The script's events must be in place before input is sampled.
    s.loop.AddHook(FramePhase::Input, [&s] { s.script.Apply(Time::Elapsed()); });
    if (!o.captureDir.empty()) {
        s.loop.AddHook(FramePhase::Input, [&s] {
            if (Time::ElapsedPrecise() + 1e-6 < s.nextCapture) return;
            s.nextCapture += s.o.captureEvery;
            char name[32];
            std::snprintf(name, sizeof name, "frame_%05llu.png", (unsigned long long)Time::FrameCount());
            render::CaptureFrame(std::filesystem::path(s.o.captureDir) / name);
        });
    }
    s.aids.InstallBeforeModules(s.loop);
    InstallModules(s.loop);
    s.aids.InstallAfterModules(s.loop);

    Audio::Reset();
    if (!o.audioOut.empty()) {
        if (std::string problem = Audio::StartRecording(o.audioOut, o.dt); !problem.empty()) {
            err << "runner: " << ShownPath(o.audioOut) << ": " << problem << "\n";
            return s.Fail(1);
        }
    } else if (s.display.window) {
        Audio::OpenDevice();
    }

    LevelManager::SetStartLevel(s.source);
    try {
        Level::Load(s.source, s.scene);
    } catch (const LevelError& e) {
        err << e.what() << "\n";
        return s.Fail(2);
    } catch (const SceneLimitError& e) {
        return s.Fail(EndOnLimit(e, s.source, err));
    }
    Time::MarkLevelLoaded();
    const bool windowOpened = s.display.window != nullptr;
    // The window's context may still be in the making: the default font's atlas, which the
    // first frame's text needs, is unpacked meanwhile instead of inside that frame.
    if (windowOpened) (void)Font::Default()->atlas();
    if (std::string problem = FinishDisplay(shown, s.display, err); !problem.empty()) {
        err << "runner: " << problem << "\n";
        return s.Fail(1);
    }
    if (windowOpened && !s.display.window && recorded.screenWidth > 0)
        Screen::SetSize(recorded.screenWidth, recorded.screenHeight);

    s.watching = o.watch || (s.display.window && !o.level.empty());
    if (s.watching) {
        s.watcher.PollNow(s.scene);
        s.loop.AddHook(FramePhase::LevelLoad, [&s] { s.watcher.Poll(s.scene); });
    }
    // The designer's inspector lives in the window only (F1); headless runs never make it.
    if (s.display.window) {
        s.inspector = std::make_unique<tools::TuningPanel>();
        if (s.watching) {
            s.inspector->SetReloadError([&s] { return s.watcher.error(); });
            s.inspector->SetOnSaved([&s] { s.watcher.Acknowledge(); });
        }
        s.inspector->Install(s.loop);
    } else {
        // A recording's frames replay with their own times, as many as it holds.
        if (o.frames)
            s.frames = *o.frames;
        else if (!o.seconds && !recorded.frameTimes.empty())
            s.frames = long(recorded.frameTimes.size());
        else {
            s.frames = long(std::ceil((o.seconds ? *o.seconds : 10.0) / o.dt - 1e-6));
            s.byGameTime = true;
        }
    }
    s.started = std::chrono::steady_clock::now();
    s.opened = true;
    return true;
}

bool Session::Step() {
    State& s = *state_;
    const Options& o = s.o;
    // A reload reads the level's files again (textures, fonts); one that went missing or broke
    // since the start ends the run like a bad level at the start.
    try {
        if (s.display.window) {
            // Played until the window closes, unless the command line gives a length.
            if (o.frames && s.frame >= *o.frames) return false;
            if (o.seconds && Time::ElapsedPrecise() + 1e-9 >= *o.seconds) return false;
            float measured = 0.0f;
            if (s.pacing == Pacing::Self) {
                const int fps = Time::TargetFrameRate();
                s.display.window->SetVsync(fps <= 0);
                measured = s.pacer.NextFrame(fps);
            } else {
                // The host has already waited for its frame; only the time is measured here.
                measured = s.pacer.NextFrame(0);
            }
            if (!s.display.window->PumpEvents()) return false;
            s.loop.RunFrame(s.inspector->GameDeltaTime(measured));
            if (const SceneLimitError* fault = s.scene.fault()) throw *fault;
            s.display.window->Present();
        } else {
            if (s.byGameTime ? s.gameFrames >= double(s.frames) - 1e-6 : s.frame >= s.frames) return false;
            const float scale = Time::TimeScale();
            const std::vector<float>& frameTimes = s.script.recorded().frameTimes;
            s.loop.RunFrame(size_t(s.frame) < frameTimes.size() ? frameTimes[size_t(s.frame)] : float(o.dt));
            s.gameFrames += double(scale);
            // A limit broken inside a hook that caught the error still ends the run.
            if (const SceneLimitError* fault = s.scene.fault()) throw *fault;
            if (o.realtime)
                std::this_thread::sleep_until(s.started + std::chrono::duration<double>(o.dt * double(s.frame + 1)));
        }
    } catch (const LevelError& e) {
        s.err << e.what() << "\n";
        RoutineScheduler::Current().Clear();
        return s.Fail(2);
    } catch (const SceneLimitError& e) {
        RoutineScheduler::Current().Clear();
        return s.Fail(EndOnLimit(e, s.source, s.err));
    }
    ++s.frame;
    return true;
}

std::string Session::DumpText() const {
    const State& s = *state_;
    nlohmann::ordered_json dump = StateDump::Build(s.scene, s.loop.framesRun(), Time::ElapsedPrecise());
    // The last frame as built, drawn or not (headless runs count it for the null backend).
    const render::RenderStats& stats = render::LastFrameStats();
    dump["render"] = {{"drawCalls", stats.drawCalls},
                      {"triangles", stats.triangles},
                      {"cameras", stats.cameras},
                      {"objects", stats.objects}};
    return dump.dump(1) + "\n";
}

int Session::Close() {
    State& s = *state_;
    const Options& o = s.o;
    if (s.status != 0 || !s.opened) return s.status;
    s.opened = false;
    if (!o.audioOut.empty()) {
        if (std::string problem = Audio::FinishRecording(); !problem.empty()) {
            s.err << ShownPath(o.audioOut) << ": " << problem << "\n";
            return s.status = 1;
        }
    }
    if (!o.dump.empty()) {
        std::ofstream file(o.dump, std::ios::binary);
        file << DumpText();
        // What is still buffered only fails when the file is closed.
        file.close();
        if (!file) {
            s.err << ShownPath(o.dump) << ": cannot be written\n";
            return s.status = 1;
        }
    }
    if (std::string problem = s.aids.Close(s.source.name); !problem.empty()) {
        s.err << problem << "\n";
        return s.status = 1;
    }
    if (s.aids.recordingFailed()) {
        s.err << ShownPath(o.record) << ": cannot be written\n";
        return s.status = 1;
    }
    char summary[240];
    int length =
        std::snprintf(summary, sizeof summary, "runner: %s, %llu frames, %.2f s, %zu objects, %zu routines running",
                      ShownPath(s.source.name).c_str(), (unsigned long long)s.loop.framesRun(), Time::ElapsedPrecise(),
                      s.scene.ObjectCount(), RoutineScheduler::Current().RunningCount());
    if (render::IsDrawing() && length > 0 && size_t(length) < sizeof summary) {
        const render::RenderStats& stats = render::LastFrameStats();
        std::snprintf(summary + length, sizeof summary - size_t(length), ", last frame %d draw calls, %d triangles",
                      stats.drawCalls, stats.triangles);
    }
    s.out << summary << "\n";
    RoutineScheduler::Current().Clear();
    return 0;
}

int Run(const Options& options, std::ostream& out, std::ostream& err) {
    Session session(options, out, err);
    if (!session.Open()) return session.status();
    while (session.Step()) {
    }
    return session.Close();
}

}  // namespace app
