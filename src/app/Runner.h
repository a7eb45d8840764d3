// Runs a level headless (or, where the platform offers one, in a window) as the command line asks.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/Modules.h"

namespace engine {
class Scene;
}

namespace app {

/// Returns the process exit status: 0 success, 1 run-time failure, 2 bad command line or level.
/// The same as Session's Open, Step until it returns false, and Close.
int Run(const Options& options, std::ostream& out, std::ostream& err);

/// Who paces a windowed run's frames: the session itself (it sleeps to the level's frame rate)
/// or a host that calls Step once per frame of its own, such as a browser's animation frames.
enum class Pacing { Self, Host };

/// One run of a level in three steps, so that whichever side owns the frame loop can drive it.
/// `out` and `err` must outlive the session.
class Session {
public:
    Session(const Options& options, std::ostream& out, std::ostream& err, Pacing pacing = Pacing::Self);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Reads the level and the input script, opens the display and loads the level.
    /// Returns false when the run is already over (help printed, or a failure): see status().
    bool Open();
    /// Runs one frame. Returns false once the run is over: its length reached, the window
    /// closed, or a failure that set status(). Call only after Open returned true.
    bool Step();
    /// Writes the dump and the summary of a run that did not fail; returns the exit status.
    int Close();

    /// The exit status so far: 0 until something failed.
    int status() const;
    /// The scene being played; valid between a successful Open and the session's end.
    engine::Scene& scene();
    /// The state dump as --dump writes it, of the scene as it is now.
    std::string DumpText() const;
    /// Frames run so far.
    unsigned long long framesRun() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace app
