// The browser's entry: the page owns the frame loop, so the run is opened here and stepped from
// the browser's animation frames. The page reads the state through web_state_dump.
#include <emscripten/emscripten.h>

#include <iostream>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/Runner.h"

namespace {
std::unique_ptr<app::Session> session;
std::string dumpText;

void Frame() {
    if (session->Step()) return;
    emscripten_cancel_main_loop();
    const int status = session->Close();
    // The page shows why the game stopped instead of a frozen canvas.
    EM_ASM(
        {
            if (Module.onRunEnded) Module.onRunEnded($0);
        },
        status);
}
}  // namespace

extern "C" {
/// The state dump of the running scene, as --dump writes it; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* web_state_dump() {
    dumpText = session ? session->DumpText() : std::string("null\n");
    return dumpText.c_str();
}
}

int main(int argc, char** argv) {
    app::Options options;
    try {
        options = app::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const app::UsageError& e) {
        std::cerr << "runner: " << e.what() << "\n";
        return 2;
    }
    // A page always draws into its canvas.
    options.headless = false;
    options.captureDir.clear();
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
