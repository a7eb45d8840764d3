/*
 * Turns the argument list into an Options in one left-to-right pass and throws UsageError at the
 * first problem, so a caller gets a complete Options or none. Flags that take a value fetch it
 * through a local helper that also moves the loop on, and numeric text goes through one template
 * that must consume all of it. A range is checked as its flag is read, while rules that join two
 * flags wait until the loop has ended, so they hold in whatever order the flags come. A flag given
 * twice keeps its last value.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <type_traits>

#include "engine/core/FloatText.h"

namespace app {
namespace {
template <class T>
T Number(const std::string& flag, const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    // Both parsers report through this one type, so a single check below serves integers and
    // floating point alike.
    std::from_chars_result read;
    if constexpr (std::is_floating_point_v<T>)
        read = engine::FloatText::FromChars(text.data(), end, value);
    else
        read = std::from_chars(text.data(), end, value);
    const auto [ptr, ec] = read;
    // The end check refuses trailing text: "12x" reads as 12 but stops at the x. For integers,
    // empty text, a leading space and a value too large for T come back as an error code, as does
    // "-1" for an unsigned T.
    if (ec != std::errc() || ptr != end) throw UsageError(flag + ": expected a number, got \"" + text + "\"");
    return value;
}
}  // namespace

// The defaults quoted in this text are typed by hand: they repeat the initial values in Options
// and the 10 seconds in Session::Open, so change them together.
const char* Usage() {
    return "usage: runner [--level FILE] [--headless] [--frames N | --seconds S] [--dt S]\n"
           "              [--seed N] [--input SCRIPT.json] [--dump FILE.json]\n"
           "              [--capture DIR --capture-every S] [--realtime] [--window WxH] [--watch]\n"
           "              [--audio-out FILE.wav] [--record FILE.json] [--bot] [--report FILE]\n"
           "              [--help]\n"
           "\n"
           "  --level FILE        play this level file instead of the built-in default level\n"
           "  --headless          no window; fixed time step (implied where there is no display)\n"
           "  --frames N          run N frames (0: load the level, dump it and stop)\n"
           "  --seconds S         run S seconds of game time (headless default: 10)\n"
           "  --dt S              fixed frame time of a headless run (default 1/30)\n"
           "  --seed N            make every random draw repeatable\n"
           "  --input FILE        timed input events, e.g. [{\"t\": 0.5, \"axis\": 1}]\n"
           "  --dump FILE         write the state of every object as JSON after the last frame\n"
           "  --capture DIR       write frame_NNNNN.png into DIR every --capture-every seconds\n"
           "  --capture-every S   seconds of game time between captured frames (default 1)\n"
           "  --realtime          pace a headless run to the wall clock\n"
           "  --window WxH        window size in pixels (default 540x960)\n"
           "  --watch             reload the level when its files change (default in a window with --level)\n"
           "  --audio-out FILE    mix the run's sound into a WAV file, in step with the frame clock (--dt)\n"
           "  --record FILE       write the run's input as a script that --input replays (with its seed)\n"
           "  --bot               the play bot plays the level (headless or in the window)\n"
           "  --report FILE       write a balance report of the run: FILE.json and FILE.html\n"
           "\n"
           "exit status: 0 success, 1 run-time failure, 2 bad command line or level file\n";
}

// Element 0 is already read as an option, so the caller must leave out the program name.
Options ParseCommandLine(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Steps i onto the value, so the loop's own increment then passes it. The result refers
        // into args, and a still names the flag for error messages.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(a + ": missing value");
            // An empty name would otherwise quietly mean "none given".
            if (args[i + 1].empty()) throw UsageError(a + ": expected a value, got an empty one");
            return args[++i];
        };
        // Help only sets a field: parsing goes on, and a bad argument after it still throws.
        if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--level")
            o.level = value();
        else if (a == "--headless")
            o.headless = true;
        else if (a == "--frames") {
            o.frames = Number<long>(a, value());
            // A signed parse accepts "-5", so the sign is checked here; 0 is a valid length,
            // distinct from no --frames at all.
            if (*o.frames < 0) throw UsageError("--frames: expected 0 or more");
        } else if (a == "--seconds") {
            o.seconds = Number<double>(a, value());
            // The negated comparison also refuses NaN, for which every ordered comparison is
            // false.
            if (!(*o.seconds >= 0) || !std::isfinite(*o.seconds))
                throw UsageError("--seconds: expected a finite number of seconds, 0 or more");
        } else if (a == "--dt") {
            o.dt = Number<double>(a, value());
            // Below a microsecond a float frame time loses the step altogether.
            if (!(o.dt >= 1e-6 && o.dt <= 1)) throw UsageError("--dt: expected seconds from 0.000001 to 1");
        } else if (a == "--seed")
            o.seed = Number<unsigned long long>(a, value());
        else if (a == "--input")
            o.input = value();
        else if (a == "--dump")
            o.dump = value();
        else if (a == "--capture")
            o.captureDir = value();
        else if (a == "--capture-every") {
            o.captureEvery = Number<double>(a, value());
            if (!(o.captureEvery > 0)) throw UsageError("--capture-every: expected seconds above 0");
        } else if (a == "--realtime")
            o.realtime = true;
        else if (a == "--watch")
            o.watch = true;
        else if (a == "--audio-out")
            o.audioOut = value();
        else if (a == "--window") {
            const std::string& v = value();
            const size_t x = v.find('x');
            if (x == std::string::npos) throw UsageError("--window: expected WxH, got \"" + v + "\"");
            // Splits at the first x: "540x960" gives 540 and 960, while "540x960x2" leaves
            // "960x2", which Number refuses, as it does the empty width of "x960".
            o.windowWidth = Number<int>(a, v.substr(0, x));
            o.windowHeight = Number<int>(a, v.substr(x + 1));
            if (o.windowWidth < 64 || o.windowHeight < 64 || o.windowWidth > 8192 || o.windowHeight > 8192)
                throw UsageError("--window: each side must be 64..8192 pixels");
        } else if (a == "--record")
            o.record = value();
        else if (a == "--bot")
            o.bot = true;
        else if (a == "--report")
            o.report = value();
        else
            throw UsageError("unknown option \"" + a + "\"");
    }
    // Tests whether each was given, not its value, so --frames 0 with --seconds 1 is refused too.
    if (o.frames && o.seconds) throw UsageError("--frames and --seconds exclude each other");
    // The frame count of a headless run must fit in 64 bits (and in a double without doubt).
    if (o.seconds && *o.seconds / o.dt >= 9.0e18)
        throw UsageError("--seconds: more frames than a run can count at --dt " + std::to_string(o.dt));
    return o;
}

}  // namespace app
