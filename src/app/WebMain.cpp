// The browser's entry: the page owns the frame loop, so the run is opened here and stepped from
// the browser's animation frames. The page (and its play test) reads the game through the
// web_* functions.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Runner.h"
#include "engine/audio/Audio.h"
#include "engine/ui/Button.h"
#include "engine/ui/UI.h"

namespace {
std::unique_ptr<app::Session> session;
std::string answer;
double stepMs = 0.0;
long stepsTimed = 0;

void Frame() {
    const double started = emscripten_get_now();
    const bool running = session->Step();
    stepMs += emscripten_get_now() - started;
    if (++stepsTimed == 1)
        EM_ASM({
            if (Module.onFirstFrame) Module.onFirstFrame();
        });
    if (running) return;
    emscripten_cancel_main_loop();
    const int status = session->Close();
    // The page shows why the game stopped instead of a frozen canvas.
    EM_ASM(
        {
            if (Module.onRunEnded) Module.onRunEnded($0);
        },
        status);
}

/// --bench N: N frames headless with the null backend, timed, before anything is drawn, for a
/// side-by-side with the desktop runner on the same frames.
void Bench(app::Options options, long frames) {
    options.headless = true;
    options.frames = frames;
    std::ostringstream out, err;
    const double started = emscripten_get_now();
    app::Session bench(options, out, err);
    if (!bench.Open()) {
        std::cerr << err.str();
        return;
    }
    const double opened = emscripten_get_now();
    while (bench.Step()) {
    }
    const double done = emscripten_get_now();
    bench.Close();
    std::printf("bench: %ld frames headless, load %.1f ms, %.3f ms per frame\n", frames, opened - started,
                (done - opened) / double(frames));
    // [frames, load ms, ms per frame]
    EM_ASM({ Module.benchResult = Array.of($0, $1, $2); }, frames, opened - started, (done - opened) / double(frames));
}
}  // namespace

extern "C" {
/// The state dump of the running scene, as --dump writes it; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* web_state_dump() {
    answer = session ? session->DumpText() : std::string("null\n");
    return answer.c_str();
}

/// "[x0, y0, x1, y1]": the screen pixels (origin lower-left) of the active button of that object
/// name, or "null"; where a tap on it lands.
EMSCRIPTEN_KEEPALIVE const char* web_button_rect(const char* name) {
    engine::Button* button = session ? engine::UI::FindButton(name) : nullptr;
    if (!button) return "null";
    const engine::ScreenRect r = engine::UI::ScreenRectOf(button->gameObject());
    char text[96];
    std::snprintf(text, sizeof text, "[%.1f, %.1f, %.1f, %.1f]", r.min.x, r.min.y, r.max.x, r.max.y);
    answer = text;
    return answer.c_str();
}

/// The page's mute toggle, the same as the M key; returns whether sound is now muted.
EMSCRIPTEN_KEEPALIVE int web_toggle_mute() {
    engine::Audio::ToggleMute();
    return engine::Audio::IsMuted() ? 1 : 0;
}

/// Milliseconds the frames stepped so far took in C++ on average (game logic, frame building
/// and the GL calls), and how many there were: "[ms, frames]".
EMSCRIPTEN_KEEPALIVE const char* web_frame_time() {
    char text[64];
    std::snprintf(text, sizeof text, "[%.3f, %ld]", stepsTimed ? stepMs / double(stepsTimed) : 0.0, stepsTimed);
    answer = text;
    return answer.c_str();
}
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    long benchFrames = 0;
    if (args.size() >= 2 && args[0] == "--bench") {
        benchFrames = std::atol(args[1].c_str());
        args.erase(args.begin(), args.begin() + 2);
    }
    app::Options options;
    try {
        options = app::ParseCommandLine(args);
    } catch (const app::UsageError& e) {
        std::cerr << "runner: " << e.what() << "\n";
        return 2;
    }
    // A page always draws into its canvas.
    options.headless = false;
    options.captureDir.clear();
    if (benchFrames > 0) Bench(options, benchFrames);
    session = std::make_unique<app::Session>(options, std::cout, std::cerr, app::Pacing::Host);
    if (!session->Open()) {
        const int status = session->status();
        EM_ASM(
            {
                if (Module.onRunEnded) Module.onRunEnded($0);
            },
            status);
        return status;
    }
    // 0: at the browser's display rate; the session measures each frame's time itself.
    emscripten_set_main_loop(Frame, 0, false);
    return 0;
}
