// The runner's command line: what to load, how long to run, what to write.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace app {

struct Options {
    std::string level;  ///< empty: the embedded default level
    bool headless = false;
    std::optional<long> frames;     ///< --frames N (0: load, dump, stop)
    std::optional<double> seconds;  ///< --seconds S
    double dt = 1.0 / 30.0;         ///< fixed step of a headless run
    std::optional<unsigned long long> seed;
    std::string input;
    std::string dump;
    std::string captureDir;
    double captureEvery = 1.0;
    bool realtime = false;
    /// Hot reload of the level's files; also on in a windowed run of a level given with --level.
    bool watch = false;
    int windowWidth = 540;
    int windowHeight = 960;
    bool help = false;
    /// --audio-out: the run's sound mixed offline into this WAV file, a fixed share per frame.
    std::string audioOut;

    /// --record FILE: the run's input as a script that --input replays.
    std::string record;
    /// --bot: the play bot steers.
    bool bot = false;
    /// --report FILE: the balance report, FILE.json and FILE.html.
    std::string report;
};

/// Thrown for a bad command line; the runner prints it with the usage and exits with 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Options ParseCommandLine(const std::vector<std::string>& args);
const char* Usage();

}  // namespace app
