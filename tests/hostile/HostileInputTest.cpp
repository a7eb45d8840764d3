// Hostile input through the runner, as it is met from outside: each row is a level, an input
// script or a command line that once crashed, hung or went silently wrong, with the exit status
// and a fragment of the message it must give now.
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "app/CommandLine.h"
#include "app/Runner.h"
#include "engine/core/Log.h"

namespace {
namespace fs = std::filesystem;

// Joins `n` copies of `s` and gives an empty string when `n` is 0. The whole length is reserved
// first, so rows asking for tens of thousands of copies don't regrow the buffer on the way.
// Repeat("d/", 2050), for instance, makes a relative path of 4,100 characters.
std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Reads levels/default.json as text so that a row can bend one part of the real level. The folder
// comes from RUNNER_SOURCE_DIR, or is the working directory when the variable is unset. A file
// that cannot be opened gives an empty string, not an exception.
std::string DefaultLevel() {
    const char* root = std::getenv("RUNNER_SOURCE_DIR");
    std::ifstream in(fs::path(root ? root : ".") / "levels/default.json");
    std::ostringstream text;
    // Streaming the buffer copies the whole file, line breaks and spacing included. Replaced()
    // searches this text literally, so the spacing has to survive.
    text << in.rdbuf();
    return text.str();
}

// Swaps only the first occurrence of `what`, working on its own copy of the text. The match is
// literal: the quotes in "\"templates\"" keep it from stopping at a `template:RecB` reference, and
// a search string for the default level must repeat that file's spacing exactly.
std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    // Without a match the text comes back unchanged and nothing is reported here. The row would
    // then play the unmodified level and show it only through a status or fragment that differs,
    // so check these search strings when the level's layout changes.
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

/// `depth` generations of objects, each the only child of the one above.
std::string NestedObjects(int depth) {
    // Each generation adds two JSON levels, its object and its `children` array, on top of the
    // root object and the `scene` array. 1024 generations make 2 + 2 * 1024 = 2050 levels and 1025
    // make 2052, both under the parser's 2100, so those rows reach the bound on generations.
    // 30,000 make 60,002 and meet the parser's bound first. The innermost `children` array stays
    // empty.
    return R"({"format": "runner-level/1", "scene": [)" + Repeat(R"({"name": "N", "children": [)", size_t(depth)) +
           Repeat("]}", size_t(depth)) + "]}";
}

// Builds a level whose single asset is named `a`, which is why the expected messages point at
// paths such as /assets/sounds/a/file. A relative `file` is met in the level's own folder, where a
// row's `setup` puts it.
std::string WithAsset(const std::string& category, const std::string& file) {
    // Both arguments are pasted in without JSON escaping, so they must hold no quote or backslash.
    // The four closing braces end the asset, its category, `assets` and the root.
    return R"({"format": "runner-level/1", "assets": {")" + category + R"(": {"a": {"file": ")" + file + R"("}}}})";
}

// Objects that clone themselves: the template's reference to itself is remapped to each copy.
const char* kSelfCloningLevel = R"({"format": "runner-level/1",
  "templates": [{"name": "RecB", "components": [
    {"type": "PlayerMovement", "bulletObj": {"ref": "template:RecB"}},
    {"type": "Animator", "graph": {"states": [{"name": "Fire", "length": 0.05, "loop": true,
      "events": [{"time": 0, "operation": "ReleaseBullet"}]}]}}]}],
  "scene": [{"name": "Start", "components": [
    {"type": "PlayerMovement", "bulletObj": {"ref": "template:RecB"}},
    {"type": "Animator", "graph": {"states": [{"name": "Fire", "length": 0.05, "loop": true,
      "events": [{"time": 0, "operation": "ReleaseBullet"}]}]}}]}]})";

// An avatar whose bullet is a template firing clones of itself: each generation's name is one
// "(Clone)" longer.
const char* kSelfFiringLevel =
    R"({"format":"runner-level/1","templates":[{"name":"RecB","components":[{"type":"PlayerMovement","bulletObj":{"ref":"template:RecB"},"guns":[{"ref":"G"}],"bulletData":{"maxSpeed":30}}],"children":[{"name":"G","components":[{"type":"GunController","gunAnim":{"ref":"."}},{"type":"Animator","graph":{"triggers":["Shoot"],"states":[{"name":"Shoot","events":[{"time":0,"operation":"ReleaseBullet"}]}],"transitions":[{"trigger":"Shoot","to":"Shoot"}]}}]}]}],"scene":[{"name":"GM","components":[{"type":"GameManager"}]},{"name":"Shooter","components":[{"type":"PlayerMovement","bulletObj":{"ref":"template:RecB"}}],"children":[{"name":"G","components":[{"type":"GunController"},{"type":"Animator","graph":{"states":[{"name":"Shoot","events":[{"time":0,"operation":"ReleaseBullet"}]}]}}]}]}]})";

// One row of the table in the test below. The rows fill it by position, so the order of the fields
// matters: a field added anywhere but at the end shifts the values of the rows. `setup` comes last
// and has a default so that rows without extra files can leave it out.
struct Case {
    // Shown with a failure through SCOPED_TRACE, so it should tell the row apart from its
    // neighbours.
    const char* name;
    std::string level;  ///< written to level.json and played unless `args` names a level itself
    std::string input;  ///< written to input.json and given with --input when not empty
    // Added after the arguments that Play() supplies. A leading `$DIR` stands for the row's
    // scratch folder, whose path isn't known when the table is written. Naming --level, --frames
    // or --seconds here also stops Play() from supplying its own.
    std::vector<std::string> args;
    // The exact exit status: 0 for a run that finishes, 1 in the rows where an output cannot be
    // written or the object budget runs out while playing, and 2 where the level, the input script
    // or the command line is refused.
    int status;
    std::string fragment;  ///< in the error output or the log
    // Makes the files the level refers to. It runs once the folder exists and before level.json
    // and input.json are written. An ASSERT inside it leaves only the lambda: the failure is
    // recorded, but Play() still goes on to run the row.
    std::function<void(const fs::path& dir)> setup = nullptr;
};

// What one run left behind. The status starts at -1, which no row expects, so a status that was
// never set cannot pass for a result.
struct Outcome {
    int status = -1;
    std::string messages;
};

// Runs one row in this process, through the same parser and Run() call that a command line would
// take, and gathers its status and all its text. The caller owns `dir` and removes it afterwards.
// Only a usage error is turned into a status here; any other exception leaves the function.
Outcome Play(const Case& c, const fs::path& dir) {
    fs::create_directories(dir);
    // This has to come before the run, which opens the files made here, and after
    // create_directories, since the lambdas write straight into the folder.
    if (c.setup) c.setup(dir);
    std::vector<std::string> args = {"--headless"};
    bool namesLevel = false, namesLength = false;
    // A first pass over the row's arguments, because the defaults below go in front of them and
    // depend on what they name. Only the presence of the flag counts: a row giving --level an
    // empty value still names a level, so no level.json is written and the empty value reaches the
    // parser.
    for (const std::string& a : c.args) {
        namesLevel |= a == "--level";
        namesLength |= a == "--frames" || a == "--seconds";
    }
    // Written in binary so that the bytes of the row reach the runner unchanged. The temporary
    // stream closes at the end of the statement, so the file is complete before Run() opens it.
    if (!namesLevel) {
        std::ofstream(dir / "level.json", std::ios::binary) << c.level;
        args.insert(args.end(), {"--level", (dir / "level.json").string()});
    }
    // An empty string means that the row has no script, so an empty script file cannot be
    // expressed through this field. Rows that test the --input flag itself leave the field empty
    // and pass the flag in `args`.
    if (!c.input.empty()) {
        std::ofstream(dir / "input.json", std::ios::binary) << c.input;
        args.insert(args.end(), {"--input", (dir / "input.json").string()});
    }
    // Keeps a row that plays to the end short, and is where the expected "30 frames" comes from. A
    // row that sets its own length gets no second one, so `--seconds inf` is judged alone.
    if (!namesLength) args.insert(args.end(), {"--frames", "30"});
    // Takes each argument by value because it may be rewritten, while the row itself is const.
    for (std::string a : c.args) {
        // rfind with position 0 matches only at the very start. "$DIR/no/such/out.wav" keeps what
        // follows its first four characters and becomes the folder's path plus "/no/such/out.wav";
        // "$DIR" alone becomes the folder itself, which is how a folder is passed as the level.
        if (a.rfind("$DIR", 0) == 0) a = dir.string() + a.substr(4);
        args.push_back(a);
    }

    // The log is shared by the whole process and the rows run one after another in it. Without
    // clearing it, a line from an earlier row could satisfy this row's fragment or push its count
    // of lines over the limit.
    engine::Log::Clear();
    engine::Log::SetQuiet(true);
    Outcome run;
    std::ostringstream out, err;
    try {
        // Parsing stands inside the try together with the run, since a bad command line is
        // reported by throwing before Run() is entered.
        run.status = app::Run(app::ParseCommandLine(args), out, err);
    } catch (const app::UsageError& e) {
        err << "runner: " << e.what();
        // The same status that the table expects for a refused level or script, so a usage error
        // needs no separate kind of row.
        run.status = 2;
    }
    // The error output goes first because the test measures the text up to the first line break as
    // the message. Standard output follows for fragments such as "300 frames", then the log, each
    // line after a break of its own, for refusals that don't end the run.
    run.messages = err.str() + out.str();
    for (const engine::Log::Line& line : engine::Log::Lines()) run.messages += "\n" + line.text;
    return run;
}

// Plays the rows in order and checks four things for each: the status, the fragment, the length of
// the first line and the number of lines. The checks are EXPECTs, so one failing row doesn't keep
// the later ones from running.
TEST(HostileInput, EachReproducerEndsWithItsStatusAndAClearShortMessage) {
    // The smallest level used here, with a format and nothing else. Rows about the input script or
    // the command line take it so that nothing in the level can be what the message is about.
    const std::string level = R"({"format": "runner-level/1"})";
    // Only the truncated font row reads this, and only its first 400 bytes.
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // Several rows sit right at a limit and depend on its exact value. The script of 9 << 20
    // spaces is 9,437,184 bytes against a limit of 8 MiB, or 8,388,608. The shortest state
    // allowed, 0.001 s, is played with frames of 1 s, a thousand times as long. Nesting is tried
    // at 1024 generations, which must play, and at 1025, which must not. When a limit changes, its
    // rows have to move with it.
    const std::vector<Case> cases = {
        // Numbers beyond a double's range.
        {"huge number as the level", "1e400", "", {}, 2, "/: expected a finite number, got 1e400"},
        {"huge number in the input", level, R"([{"t":1e400,"axis":1}])", {}, 2, "/0/t: expected a finite number"},
        // Sounds: a bad value, a file that is no WAV, a recording that cannot be written.
        {"sound with a bad wave",
         R"({"format": "runner-level/1", "assets": {"sounds": {"s": {"wave": "organ"}}}})",
         "",
         {},
         2,
         "level.json: /assets/sounds/s/wave: expected one of \"square\", \"saw\""},
        {"sound file holds no WAV",
         WithAsset("sounds", "s.wav"),
         "",
         {},
         2,
         "/assets/sounds/a/file: \"",
         [](const fs::path& d) { std::ofstream(d / "s.wav") << "RIFF\x10\0\0\0WAVEdata"; }},
        {"sound file is the folder", WithAsset("sounds", "."), "", {}, 2, "is a directory"},
        {"audio out into a missing folder", level, "", {"--audio-out", "$DIR/no/such/out.wav"}, 1, "cannot be written"},
        // The bot's runs: a recording or a report that cannot be written, a recording's own facts bent.
        {"recording into a missing folder", level, "", {"--record", "$DIR/no/such/rec.json"}, 1, "cannot be written"},
        {"report into a missing folder", level, "", {"--report", "$DIR/no/such/report"}, 1, "cannot be written"},
        {"recorded frame time above a second",
         level,
         R"([{"t": 0, "dt": 5}])",
         {},
         2,
         "/0/dt: expected a frame time in seconds from 0 to 1"},
        {"recorded screen of a million pixels",
         level,
         R"([{"t": 0, "screen": [1000000, 960]}])",
         {},
         2,
         "/0/screen: expected a screen size [width, height], each 64..8192 pixels"},
        // Files that are not regular files.
        {"texture file is the folder", WithAsset("textures", "."), "", {}, 2, "is a directory"},
        {"font file is a folder",
         WithAsset("fonts", "sub"),
         "",
         {},
         2,
         "is a directory",
         [](const fs::path& d) { fs::create_directories(d / "sub"); }},
        {"texture file is a folder by ..", WithAsset("textures", "img.png/.."), "", {}, 2, "is a directory"},
        {"texture file is a FIFO",
         WithAsset("textures", "pipe.png"),
         "",
         {},
         2,
         "is not a regular file",
         [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "pipe.png").c_str(), 0600), 0); }},
        {"level is a device", "", "", {"--level", "/dev/zero"}, 2, "/dev/zero: is not a regular file"},
        {"input is a device", level, "", {"--input", "/dev/zero"}, 2, "/dev/zero: is not a regular file"},
        {"level is a folder", "", "", {"--level", "$DIR"}, 2, ": is a directory"},
        {"input script too large", level, "[" + std::string(9u << 20, ' ') + "]", {}, 2, "is larger than 8 MiB"},
        // Paths that the file system refuses to resolve.
        {"file name of 256 characters",
         WithAsset("textures", std::string(256, 'n') + ".png"),
         "",
         {},
         2,
         "cannot be resolved: File name too long"},
        {"symbolic link loop",
         WithAsset("textures", "l.png"),
         "",
         {},
         2,
         "cannot be resolved",
         [](const fs::path& d) { fs::create_symlink("l.png", d / "l.png"); }},
        // Nesting.
        {"deep JSON in the level",
         R"({"format":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
         "",
         {},
         2,
         "/format/0/0/0/0/0"},
        {"deep JSON in the input",
         level,
         std::string(100000, '[') + std::string(100000, ']'),
         {},
         2,
         "nested deeper than 2100 levels"},
        {"30,000 nested children", NestedObjects(30000), "", {}, 2, "nested deeper than 2100 levels"},
        {"objects deeper than the bound",
         NestedObjects(1025),
         "",
         {},
         2,
         "/children/0: objects nest deeper than 1024 generations"},
        {"objects at the bound play", NestedObjects(1024), "", {"--dump", "$DIR/dump.json"}, 0, "30 frames"},
        // Operations that call themselves.
        {"button clicks itself",
         R"({"format":"runner-level/1","scene":[{"name":"C","components":[{"type":"Canvas"}],"children":[{"name":"B","components":[{"type":"RectTransform","sizeDelta":[200,100]},{"type":"Image"},{"type":"Button","onClick":{"operation":"Click"}}]}]}]})",
         R"([{"t":0.1,"click":"B"}])",
         {},
         0,
         "operation Click on 'B' refused: it would call itself again"},
        {"animator event replays its state",
         R"({"format":"runner-level/1","scene":[{"name":"A","components":[{"type":"Animator","graph":{"states":[{"name":"S","events":[{"time":0,"operation":"Play","argument":"S"}]}]}}]}]})",
         "",
         {},
         0,
         "operation Play on 'A' refused: it would call itself again"},
        // States far shorter than a frame.
        {"animator state of 1e-50 s",
         R"({"format":"runner-level/1","scene":[{"name":"A","components":[{"type":"Animator","graph":{"states":[{"name":"S","length":1e-50,"loop":true}]}}]}]})",
         "",
         {},
         2,
         "/graph/states/0/length: expected a length in seconds of at least 0.001, got 1e-50"},
        {"animator state of 1e-6 s",
         R"({"format":"runner-level/1","scene":[{"name":"A","components":[{"type":"Animator","graph":{"states":[{"name":"S","length":1e-6,"loop":true}]}}]}]})",
         "",
         {},
         2,
         "at least 0.001"},
        {"shortest state ending into itself plays",
         R"({"format":"runner-level/1","scene":[{"name":"A","components":[{"type":"Animator","graph":{"states":[{"name":"S","length":0.001}],"transitions":[{"from":"S","atEnd":true,"to":"S"}]}}]}]})",
         "",
         {"--frames", "300", "--dt", "1"},
         0,
         "300 frames"},
        // Trees that copy themselves.
        {"effect pool cloning its own spawner",
         Replaced(DefaultLevel(), R"("parFX": { "ref": "template:ShootFX" })", R"("parFX": { "ref": "/Effects" })"),
         "",
         {"--seed", "1", "--frames", "150"},
         2,
         "cannot clone 'Effects' into its own subtree ('Effects/ShootFX')"},
        {"template instantiating itself",
         kSelfCloningLevel,
         "",
         {"--frames", "300"},
         1,
         "object budget of 100000 objects (settings objectBudget) is used up cloning template:RecB"},
        {"object budget from the settings",
         Replaced(kSelfCloningLevel, "\"templates\"", R"("settings": {"objectBudget": 50}, "templates")"),
         "",
         {"--frames", "300"},
         1,
         "object budget of 50 objects"},
        {"object budget below one",
         R"({"format": "runner-level/1", "settings": {"objectBudget": 0}})",
         "",
         {},
         2,
         "/settings/objectBudget: expected a number of objects above 0, got 0"},
        // A JPEG whose Huffman table overruns the decoder's (found by fuzzing): only PNG is read.
        {"JPEG with an overrunning table",
         WithAsset("textures", "t.jpg"),
         "",
         {},
         2,
         "\" is not a PNG image",
         [](const fs::path& d) {
             const unsigned char jpeg[] = {0xff, 0xd8, 0xff, 0xff, 0xff, 0xc4, 0x21, 0x46, 0x01, 0x00, 0x80, 0x60,
                                           0x00, 0x00, 0x53, 0x53, 0x53, 0x53, 0x53, 0x53, 0x53, 0x53, 0x53, 0x53,
                                           0x53, 0x53, 0x53, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x1d, 0x53,
                                           0x53, 0x53, 0x53, 0x53, 0x53, 0x53, 0x53, 0xff, 0x53};
             // Written with an explicit length because the data contains zero bytes, which would
             // end it early if it were streamed as a C string. sizeof gives the full size here
             // since `jpeg` is an array in this scope, not a pointer.
             std::ofstream(d / "t.jpg", std::ios::binary).write(reinterpret_cast<const char*>(jpeg), sizeof jpeg);
         }},
        // Fonts and particles.
        {"truncated font",
         WithAsset("fonts", "font.ttf"),
         "",
         {},
         2,
         "is not a usable font",
         [font](const fs::path& d) {
             std::ifstream in(font, std::ios::binary);
             // Filled with zeros beforehand, so the row doesn't depend on the font being
             // installed: if the file cannot be read, font.ttf still gets 400 bytes, all zero, and
             // is still no usable font.
             std::string head(400, '\0');
             in.read(head.data(), 400);
             std::ofstream(d / "font.ttf", std::ios::binary) << head;
         }},
        {"burst count of the largest int",
         R"({"format":"runner-level/1","scene":[{"name":"P","components":[{"type":"ParticleEffect","bursts":[{"time":0,"count":2147483647},{"time":0,"count":1}]}]}]})",
         "",
         {},
         0,
         "30 frames"},
        // Command lines that ran nothing or ran wrong.
        {"infinite seconds", level, "", {"--seconds", "inf"}, 2, "--seconds: expected a finite number of seconds"},
        {"1e19 seconds", level, "", {"--seconds", "1e19"}, 2, "--seconds: more frames than a run can count"},
        {"1e308 seconds", level, "", {"--seconds", "1e308"}, 2, "--seconds: more frames than a run can count"},
        {"1e-300 s frames", level, "", {"--dt", "1e-300", "--seconds", "1"}, 2, "--dt: expected seconds from 0.000001"},
        {"1e-45 s frames", level, "", {"--dt", "1e-45", "--seconds", "1"}, 2, "--dt: expected seconds from 0.000001"},
        {"empty level name", "", "", {"--level", ""}, 2, "--level: expected a value, got an empty one"},
        {"empty dump name", level, "", {"--dump", ""}, 2, "--dump: expected a value, got an empty one"},
        {"empty capture folder", level, "", {"--capture", ""}, 2, "--capture: expected a value"},
        {"empty input name", level, "", {"--input", ""}, 2, "--input: expected a value"},
        // Values that went in silently wrong, and messages that said too little or too much.
        {"position beyond float range",
         R"({"format":"runner-level/1","scene":[{"name":"A","position":[0,1e300,0]}]})",
         "",
         {},
         2,
         "/scene/0/position: expected [x, y, z] of finite numbers"},
        {"float field beyond float range",
         R"({"format":"runner-level/1","scene":[{"name":"P","components":[{"type":"ParticleEffect","duration":3.5e38}]}]})",
         "",
         {},
         2,
         "/scene/0/components/0/duration: expected a finite number, got 3.5e+38"},
        {"reference to the root",
         R"({"format":"runner-level/1","scene":[{"name":"A","components":[{"type":"Button","onClick":{"target":{"ref":"/"},"operation":"Click"}}]}]})",
         "",
         {},
         2,
         "unresolved reference \"/\": it names no object"},
        {"unterminated comment",
         R"({"format": "runner-level/1" /*)" + std::string(36000, 'x'),
         "",
         {},
         2,
         "missing closing '*/'"},
        // World values at float range's edge, counts that overflow, indices below zero.
        {"collider centre at 1e38 beside a station",
         R"({"format":"runner-level/1","scene":[{"name":"Far","components":[{"type":"BoxCollider","center":[1e+38,0,0]}]},{"name":"B0","components":[{"type":"BoxCollider"}]},{"name":"B1","position":[1,0,0],"components":[{"type":"BoxCollider"}]},{"name":"S","components":[{"type":"InteractionArea","playerChkSize":[1,1,1],"playerLayer":["Default"]}]}]})",
         "",
         {},
         2,
         "/scene/0/components/0/center: expected [x, y, z] within the world limit of 1000000 (settings worldLimit)"},
        {"gate boundary at float range",
         R"({"format":"runner-level/1","scene":[{"name":"G","components":[{"type":"Multiplier","boundaryX":-3.4e38}]}]})",
         "",
         {},
         2,
         "/scene/0/components/0/boundaryX: expected a number within the world limit of 1000000"},
        {"world limit from the settings",
         R"({"format":"runner-level/1","settings":{"worldLimit":100},"scene":[{"name":"A","position":[0,0,101]}]})",
         "",
         {},
         2,
         "/scene/0/position: expected [x, y, z] within the world limit of 100 (settings worldLimit), got [0,0,101]"},
        {"world limit beyond float precision",
         R"({"format":"runner-level/1","settings":{"worldLimit":1e30}})",
         "",
         {},
         2,
         "/settings/worldLimit: expected a distance in units from 1 to 1e15"},
        {"three billion initial sets",
         R"({"format":"runner-level/1","scene":[{"name":"S","components":[{"type":"SpawnController","initialCounts":3e9}]}]})",
         "",
         {},
         2,
         "/scene/0/components/0/initialCounts: expected a number of at most 10000"},
        {"station index below zero",
         R"({"format":"runner-level/1","scene":[{"name":"GM","components":[{"type":"GameManager","curInterInd":-1,"interactionAreas":[{"ref":"/A"}],"interactionHan":{"ref":"/H"}}]},{"name":"A","components":[{"type":"InteractionArea"}]},{"name":"H","components":[{"type":"InteractionHandler"}]}]})",
         "",
         {},
         2,
         "/scene/0/components/0/curInterInd: expected an integer of at least 0, got -1"},
        {"end wall strength of the largest int",
         R"({"format":"runner-level/1","templates":[{"name":"Box","components":[{"type":"ColorFiller"}]}],"scene":[{"name":"End","components":[{"type":"EndArea","chestboxObj":{"ref":"template:Box"},"chestboxCols":2,"initChestStrength":2147483647,"strengthInc":1}]}]})",
         "",
         {},
         2,
         "/scene/0/components/0/initChestStrength: expected an integer from -1000000000 to 1000000000"},
        {"end wall of a million lines",
         R"({"format":"runner-level/1","scene":[{"name":"End","components":[{"type":"EndArea","chestboxCols":1000000}]}]})",
         "",
         {},
         2,
         "/scene/0/components/0/chestboxCols: expected an integer from 0 to 10000, got 1000000"},
        // Names that grow with each clone of a clone: they are cut, and the budget says so.
        {"avatar firing clones of itself",
         kSelfFiringLevel,
         "",
         {"--frames", "3000"},
         1,
         "object budget of 100000 objects (settings objectBudget) is used up cloning template:RecB (its clones' names "
         "are cut at 256 characters)"},
        // Paths echoed in messages, cut like values.
        {"level path of 100,000 characters",
         "",
         "",
         {"--level", "$DIR/" + std::string(100000, 'p') + ".json"},
         2,
         "pppp...pppp"},
        {"texture path of 4,100 characters",
         WithAsset("textures", Repeat("d/", 2050) + "x.png"),
         "",
         {},
         2,
         "d/d/.../d/d/"},
        {"audio out path of 4,100 characters",
         level,
         "",
         {"--audio-out", "$DIR/" + Repeat("a/", 2050) + "out.wav"},
         1,
         "/out.wav: cannot be written"},
        {"recording path of 4,100 characters",
         level,
         "",
         {"--record", "$DIR/" + Repeat("r/", 2050) + "rec.json"},
         1,
         "/rec.json: cannot be written"},
        // Textures past the level's budget of pixels, refused before the next one is made.
        {"textures past the pixel budget",
         R"({"format":"runner-level/1","assets":{"textures":{"a":{"file":"big.png"},"b":{"file":"big.png"},
             "c":{"procedural":"plain","size":[1,1]}}}})",
         "",
         {},
         2,
         "/assets/textures/c/size: the level's textures would hold 33554433 pixels, more than the 33554432",
         [](const fs::path& d) {
             // One 4096 x 4096 image holds 16,777,216 pixels. The level loads it as both `a` and
             // `b`, which count separately and together reach the budget of 33,554,432 exactly.
             // The 1 x 1 texture `c` then makes 33,554,433, so it is the one refused. Changing the
             // size here changes the total in the expected message.
             const std::vector<unsigned char> black(4096 * 4096, 0);
             // One channel of one byte per pixel, so the last argument, the length of a row in
             // bytes, equals the width.
             ASSERT_TRUE(stbi_write_png((d / "big.png").c_str(), 4096, 4096, 1, black.data(), 4096));
         }},
        // Input-script points beyond float range.
        {"click at 1e300",
         level,
         R"([{"t":0.1,"click":[1e300,0]}])",
         {},
         2,
         "/0/click: expected a button's object name or a screen point [x, y] in pixels"},
        {"click at 3.5e38", level, R"([{"t":0.1,"click":[0,3.5e38]}])", {}, 2, "/0/click: expected"},
        {"10 MB unknown key",
         R"({"format": "runner-level/1", ")" + std::string(10u << 20, 'k') + R"(": 1})",
         "",
         {},
         2,
         "unknown key \"kkkk"},
    };
    for (const Case& c : cases) {
        // All rows fail at the same few source lines, so the name added here is what tells which
        // row a failure belongs to.
        SCOPED_TRACE(c.name);
        // The process id keeps test programs running side by side out of each other's folders.
        // Within one process every row uses the same path, which works because each row's folder
        // is removed before the next begins.
        const fs::path dir = fs::temp_directory_path() / ("hostile_" + std::to_string(getpid()));
        const Outcome run = Play(c, dir);
        // Cleared as soon as the run is over, so that a pipe, link or image from this row isn't
        // there for the next one. The checks below need only `run`, which holds its own copy of
        // the text.
        fs::remove_all(dir);
        // The text is cut to 2000 characters in the failure report, because a run that breaks the
        // length rule could otherwise flood the test's output.
        EXPECT_EQ(run.status, c.status) << run.messages.substr(0, 2000);
        // Looks for the fragment anywhere in the error output, the standard output or the log. An
        // empty fragment would be found in any text, so each row has to give a real one.
        EXPECT_NE(run.messages.find(c.fragment), std::string::npos) << run.messages.substr(0, 2000);
        // No value is echoed whole: every message stays readable on one screen.
        EXPECT_LT(run.messages.find('\n') == std::string::npos ? run.messages.size() : run.messages.find('\n'), 600u)
            << run.messages.substr(0, 2000);
        // A failure that every object of a big scene repeats is told once, not once an object.
        EXPECT_LT(std::count(run.messages.begin(), run.messages.end(), '\n'), 100) << run.messages.substr(0, 2000);
    }
}

}  // namespace
