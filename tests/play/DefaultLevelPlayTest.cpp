// Plays the default level headless through the runner, as a player or CI would, and reads the
// outcome from the state dump.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/CommandLine.h"
#include "app/Runner.h"
#include "engine/core/Log.h"
#include "engine/level/Level.h"
#include "engine/level/LevelManager.h"
#include "engine/platform/SystemFonts.h"
#include "support/TempPath.h"

namespace {
using Json = nlohmann::json;
namespace fs = std::filesystem;

// Result of one Play call. dump stays a null JSON value when the run left no dump file, so check
// status before reading fields from it.
struct Outcome {
    int status = -1;
    std::string out, err;
    Json dump;
};

// Runs the whole program in this process, through the same entry point as the command line. The
// working directory is named after the running test, so this must be called from inside a test
// body. It is removed again before returning, which gives a second call in the same test a fresh
// start.
Outcome Play(std::vector<std::string> args, const std::string& inputScript = "") {
    const fs::path dir = testing_support::TempPath(std::string("play_") +
                                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    const fs::path dumpFile = dir / "dump.json";
    args.insert(args.end(), {"--dump", dumpFile.string()});
    if (!inputScript.empty()) {
        // The unnamed stream closes at the end of the statement, so the script is fully on disk
        // before the run opens it.
        std::ofstream(dir / "input.json") << inputScript;
        args.insert(args.end(), {"--input", (dir / "input.json").string()});
    }
    engine::Log::SetQuiet(true);
    Outcome run;
    std::ostringstream out, err;
    run.status = app::Run(app::ParseCommandLine(args), out, err);
    run.out = out.str();
    run.err = err.str();
    // A run that fails early may leave no file, and parsing a missing one would throw and hide the
    // status and error text the caller wants to report.
    if (fs::exists(dumpFile)) run.dump = Json::parse(std::ifstream(dumpFile));
    fs::remove_all(dir);
    return run;
}

// Finds the first object with exactly this path, or nullptr. Paths are not unique (clones share
// one), so use ids to tell such objects apart. The pointer refers into dump and is valid only as
// long as dump lives.
const Json* Object(const Json& dump, const std::string& path) {
    for (const Json& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

// Same contract as Object: the first component of that type, a pointer into the dump, nullptr when
// there is none.
const Json* ComponentOf(const Json& object, const std::string& type) {
    for (const Json& c : object["components"])
        if (c["type"] == type) return &c;
    return nullptr;
}
}  // namespace

TEST(DefaultLevel, TenSecondsWithoutInputRunStraightAndFireAtTheRate) {
    const Outcome run = Play({"--headless", "--seed", "7", "--seconds", "10"});
    ASSERT_EQ(run.status, 0) << run.err;
    // 10 s at the fixed step of 1/30 s.
    EXPECT_EQ(run.dump["frame"], 300);
    const Json* player = Object(run.dump, "Player");
    ASSERT_NE(player, nullptr);
    const Json& movement = *ComponentOf(*player, "PlayerMovement");
    const float verSpeed = movement["verSpeed"];
    // Off the speed ramps the avatar runs at verSpeed; a ramp it crossed scales its speed there
    // (and may since have been recycled further ahead, so every ramp counts).
    const float z = player->at("position")[2];
    // Both start at 1 because the avatar also runs off the ramps, so the range must include the
    // plain speed even when all ramps slow it down or all speed it up.
    float slowest = 1.0f, fastest = 1.0f;
    for (const Json& o : run.dump["objects"]) {
        const Json* ramp = ComponentOf(o, "RampController");
        if (!ramp) continue;
        slowest = std::min(slowest, float((*ramp)["dragSpeed"]));
        fastest = std::max(fastest, float((*ramp)["dragSpeed"]));
    }
    // The slack is the distance of one frame. With a verSpeed of 6 and ramps of 0.5 and 1.5, z
    // must lie between 30 - 0.2 and 90 + 0.2.
    EXPECT_GE(z, verSpeed * 10.0f * slowest - verSpeed / 30.0f);
    EXPECT_LE(z, verSpeed * 10.0f * fastest + verSpeed / 30.0f);
    if (slowest == 1.0f && fastest == 1.0f) {
        EXPECT_NEAR(z, verSpeed * 10.0f, verSpeed / 30.0f);
    }
    EXPECT_EQ(float(player->at("position")[0]), 0.0f);
    EXPECT_EQ(float(player->at("position")[1]), 0.0f);

    // Firing: the last release lies within one shot interval (rate + the animation + a frame).
    const float rate = movement["bulletData"]["curSpeed"];
    const float lastShoot = movement["lastShoot"];
    // At a rate of 2 the interval is 0.5 s, so the last release must come after 10 - (0.5 + 0.1 +
    // 0.067), about 9.33 s.
    EXPECT_GT(lastShoot, 10.0f - (1.0f / rate + 0.1f + 2.0f / 30.0f));

    // Every bullet is either flying within its range or idle in the pool, never both.
    // Pooled bullets share one path: the pool's references name them by id.
    std::set<uint64_t> pooled;
    for (const Json& ref : movement["inactiveBullets"]) pooled.insert(ref.at("id").get<uint64_t>());
    int flying = 0, idle = 0;
    for (const Json& o : run.dump["objects"]) {
        const Json* bullet = ComponentOf(o, "Bullet");
        if (!bullet) continue;
        const bool inPool = pooled.count(o["id"].get<uint64_t>()) > 0;
        // Demanding that the two flags differ catches both mistakes: an active bullet still in the
        // pool, and an inactive one the pool has lost.
        EXPECT_NE(o["active"].get<bool>(), inPool) << o["path"];
        if (inPool) {
            ++idle;
            continue;
        }
        ++flying;
        const Json& p = o["position"];
        const Json& s = (*bullet)["startPos"];
        const float flown = std::hypot(float(p[0]) - float(s[0]), float(p[1]) - float(s[1]), float(p[2]) - float(s[2]));
        EXPECT_LE(flown, float(movement["bulletData"]["range"]) + 2.0f);
    }
    // Shows that each pooled id belongs to a dumped object with a Bullet. The set drops repeated
    // references, so a bullet listed twice would not show here.
    EXPECT_EQ(idle, int(pooled.size()));
    EXPECT_GE(flying + idle, 1);
    EXPECT_LE(flying + idle, 3) << "bullets are pooled, not cloned per shot";
}

TEST(DefaultLevel, KeySteeringReachesTheEdgeOfTheBandAndTheLeanReturns) {
    const Outcome run =
        Play({"--headless", "--seed", "7", "--seconds", "6"}, R"([{"t": 1.0, "axis": 1}, {"t": 3.0, "axis": 0}])");
    ASSERT_EQ(run.status, 0) << run.err;
    const Json* player = Object(run.dump, "Player");
    const float boundaryX = (*ComponentOf(*player, "PlayerMovement"))["boundaryX"];
    // Exact equality on purpose: the position has to stop at the limit itself and stay there after
    // the release, not merely come close.
    EXPECT_EQ(float(player->at("position")[0]), boundaryX);
    const Json& r = player->at("rotation");
    // The fourth value is the quaternion's w, the cosine of half the turning angle. The tolerance
    // of 1e-4 therefore allows a remaining tilt of about 1.6 degrees.
    EXPECT_NEAR(float(r[3]), 1.0f, 1e-4f) << "upright again after the key is released";
}

TEST(DefaultLevel, ADragMovesTheAvatarSideways) {
    const Outcome run =
        Play({"--headless", "--seed", "7", "--seconds", "3"}, R"([{"t": 1.0, "drag": [-120, 0], "for": 0.4}])");
    ASSERT_EQ(run.status, 0) << run.err;
    const Json* player = Object(run.dump, "Player");
    EXPECT_LT(float(player->at("position")[0]), -0.5f);
    EXPECT_NEAR(float(player->at("rotation")[3]), 1.0f, 1e-4f) << "a drag never turns the avatar";
}

// A hot reload swaps in the objects its check built; the run after it must not tell.
TEST(DefaultLevel, AReloadOfTheCheckedLevelPlaysOnAsOneLoadedFromScratch) {
    // Plays 450 frames with a reload after the first 90 and returns the final dump. The two
    // variants differ only in whether the level was checked just before the reload.
    const auto play = [](bool checked) {
        engine::Log::SetQuiet(true);
        std::ostringstream out, err;
        app::Session session(app::ParseCommandLine({"--headless", "--seed", "5", "--frames", "450"}), out, err);
        EXPECT_TRUE(session.Open()) << err.str();
        for (int i = 0; i < 90; ++i) session.Step();
        const engine::LevelSource source = engine::LevelManager::StartLevel();
        // Has to come before Reload and use the same source, since the objects built here are the
        // ones the reload is meant to take over.
        if (checked) engine::Level::Check(source);
        engine::Level::Reload(session.scene(), source);
        // Step does the work and returns false once the frame limit is reached.
        while (session.Step()) {
        }
        return session.DumpText();
    };
    // Both sessions share one process, so static state surviving the first would also show up as a
    // difference in the second.
    const std::string scratch = play(false), swapped = play(true);
    // Keeps two equal but nearly empty dumps from passing the comparison below.
    EXPECT_GT(scratch.size(), 10000u);
    // Compared inside EXPECT_TRUE so that a failure does not print both long texts.
    EXPECT_TRUE(scratch == swapped) << "the dumps differ";
}

TEST(Runner, FramesZeroDumpsTheLoadedLevelAndBadInputExitsWithTwo) {
    const Outcome loaded = Play({"--headless", "--frames", "0"});
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    // With no frame stepped the dump is still written, showing the level just as loaded.
    EXPECT_EQ(loaded.dump["frame"], 0);
    EXPECT_NE(Object(loaded.dump, "GameManager"), nullptr);

    const fs::path bad = testing_support::TempPath("runner_bad_level.json");
    std::ofstream(bad) << R"({"format": "runner-level/1", "scene": [{"name": "A", "components": [{"type": "Nope"}]}]})";
    const Outcome broken = Play({"--headless", "--level", bad.string(), "--frames", "1"});
    EXPECT_EQ(broken.status, 2);
    // The message must lead to the faulty value: first scene object, first component, its type.
    EXPECT_NE(broken.err.find("/scene/0/components/0/type: unknown component type \"Nope\""), std::string::npos)
        << broken.err;
    fs::remove(bad);

    // Usage errors are thrown by the parser itself, before anything runs. The second case is
    // refused because both options set the length of the run.
    EXPECT_THROW(app::ParseCommandLine({"--frames", "ten"}), app::UsageError);
    EXPECT_THROW(app::ParseCommandLine({"--frames", "3", "--seconds", "1"}), app::UsageError);
}

TEST(Runner, ADumpThatCannotBeWrittenIsAFailure) {
    // Small enough to sit in the stream's buffer until the file is closed.
    const fs::path level = testing_support::TempPath("runner_tiny_level.json");
    std::ofstream(level) << R"({"format": "runner-level/1", "scene": [{"name": "A"}]})";
    engine::Log::SetQuiet(true);
    std::ostringstream out, err;
    // Calls the runner directly because Play would add a dump path of its own. /dev/full opens
    // normally but fails writes for lack of space, so the error surfaces only when the buffered
    // text is flushed.
    const int status = app::Run(
        app::ParseCommandLine({"--headless", "--level", level.string(), "--frames", "0", "--dump", "/dev/full"}), out,
        err);
    fs::remove(level);
    // Differs from the 2 that a bad level gives.
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.str().find("/dev/full: cannot be written"), std::string::npos) << err.str();
}

TEST(Runner, TheBuiltInFontDrawsTheHudWithNoFontsInstalled) {
    // Nothing the platform could find: the HUD's text must come from the binary itself.
    const fs::path empty = fs::temp_directory_path() / ("runner_no_fonts_" + std::to_string(::getpid()));
    const fs::path captures = fs::temp_directory_path() / ("runner_no_fonts_capture_" + std::to_string(::getpid()));
    fs::create_directories(empty);
    // A frame left by an earlier process with the same id could otherwise pass for this run's
    // capture.
    fs::remove_all(captures);
    engine::Platform::SetFontFolders({empty});
    const fs::path level = fs::temp_directory_path() / ("runner_hud_level_" + std::to_string(::getpid()) + ".json");
    // A black background and a label stretched over the whole canvas, so bright pixels in the
    // capture can come only from the letters.
    std::ofstream(level) << R"({"format": "runner-level/1", "scene": [
        {"name": "Camera", "components": [{"type": "Camera", "backgroundColor": [0, 0, 0, 1]}]},
        {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
          {"name": "Score", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "TextLabel", "text": "SCORE 42", "fontSize": 60}]}]}]})";
    const Outcome run = Play({"--headless", "--level", level.string(), "--frames", "1", "--window", "320x120",
                              "--capture", captures.string()});
    // The font folders are process-wide. They are restored before the first assertion, because a
    // failing ASSERT leaves the test at once and later tests would run without fonts.
    engine::Platform::ResetFontFolders();
    ASSERT_EQ(run.status, 0) << run.err;
    int w = 0, h = 0, n = 0;
    // The last argument forces three channels, so the i * 3 indexing below holds whatever the file
    // contains; n receives the file's own channel count.
    unsigned char* pixels = stbi_load((captures / "frame_00001.png").string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(pixels, nullptr);
    int white = 0;
    // Requires all three channels to be bright, which leaves out the grey, smoothed edges of the
    // letters. The limit of 1000 is under 3 % of the 38400 pixels.
    for (int i = 0; i < w * h; ++i) white += pixels[i * 3] > 230 && pixels[i * 3 + 1] > 230 && pixels[i * 3 + 2] > 230;
    stbi_image_free(pixels);
    EXPECT_GT(white, 1000) << "white letters on the black screen";
    fs::remove_all(captures);
    fs::remove_all(empty);
    fs::remove(level);
}

TEST(DefaultLevel, TheScreenshotKeyWritesOnePngNamedFromTheScreenAndTheTime) {
    const fs::path work = testing_support::TempPath("runner_screenshot_cwd");
    const fs::path captures = testing_support::TempPath("runner_screenshot_frames");
    fs::remove_all(work);
    fs::remove_all(captures);
    fs::create_directories(work);
    const fs::path previous = fs::current_path();
    // The screenshot goes to the current directory, so the test moves into an empty one where any
    // file found must be the screenshot. The setting is process-wide and is put back before the
    // first assertion can leave the test.
    fs::current_path(work);
    const Outcome run = Play({"--headless", "--seed", "3", "--frames", "20", "--window", "1080x1920", "--capture",
                              captures.string(), "--capture-every", "100"},
                             R"([{"t": 0.3, "key": "C"}])");
    fs::current_path(previous);
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<fs::path> written;
    for (const auto& entry : fs::directory_iterator(work)) written.push_back(entry.path().filename());
    ASSERT_EQ(written.size(), 1u);
    // The key lands in the first frame whose time reaches 0.3 s: 30 or 33 hundredths in.
    const std::string name = written[0].string();
    // Frame 9 is at 0.3 s. If the summed steps fall just short of that, the key waits for frame 10
    // at 0.333 s, hence the two accepted names.
    EXPECT_TRUE(name == "1080X1920 30.png" || name == "1080X1920 33.png") << name;
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load((work / name).string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(pixels, nullptr);
    stbi_image_free(pixels);
    EXPECT_EQ(w, 1080);
    EXPECT_EQ(h, 1920);
    fs::remove_all(work);
    fs::remove_all(captures);
}

namespace {
// Values copied out of a dump, so a Gate may outlive the Outcome it was read from.
struct Gate {
    int id = 0;
    float x = 0, z = 0, curRate = 0, maxRate = 0;
    std::string mulType;
    bool passed = false, paired = false;
};

// Lists the active gates, nearest first. The two gates of a pair share a z and may come out in
// either order, so callers must tell left from right by x.
std::vector<Gate> Gates(const Json& dump) {
    std::vector<Gate> out;
    for (const Json& o : dump["objects"]) {
        const Json* m = ComponentOf(o, "Multiplier");
        if (!m || !o["active"].get<bool>()) continue;
        Gate g;
        g.id = o["id"];
        g.x = o["position"][0];
        g.z = o["position"][2];
        g.curRate = (*m)["curRate"];
        g.maxRate = (*m)["maxRate"];
        g.mulType = (*m)["mulType"];
        // A moveable gate does not count as paired even when it is twinned.
        g.paired = (*m)["twinned"].get<bool>() && !(*m)["isMoveable"].get<bool>();
        const Json* collider = ComponentOf(o, "BoxCollider");
        // A gate counts as passed when its collider has been switched off. A missing collider or a
        // missing flag reads as not passed.
        g.passed = collider && collider->contains("enabled") && !(*collider)["enabled"].get<bool>();
        out.push_back(g);
    }
    std::sort(out.begin(), out.end(), [](const Gate& a, const Gate& b) { return a.z < b.z; });
    return out;
}
}  // namespace

TEST(DefaultLevel, SteeringIntoTheRightGateOfTheFirstPairUpgradesOnceAndChangesTheGun) {
    // A seed whose first gate is a pair with a right-hand value of 0 or more (hits only raise it).
    std::string seed;
    Gate right;
    // Looks at three frames of each seed and stops at the first that fits; seed stays empty when
    // none does.
    for (int s = 1; s <= 20 && seed.empty(); ++s) {
        const Outcome look = Play({"--headless", "--seed", std::to_string(s), "--frames", "3"});
        ASSERT_EQ(look.status, 0) << look.err;
        const std::vector<Gate> gates = Gates(look.dump);
        // Both leading gates must be paired and stand at exactly the same z, or they are not two
        // halves of one pair.
        if (gates.size() < 2 || !gates[0].paired || !gates[1].paired || gates[0].z != gates[1].z) continue;
        right = gates[0].x > 0 ? gates[0] : gates[1];
        if (right.curRate >= 0) seed = std::to_string(s);
    }
    ASSERT_FALSE(seed.empty()) << "no seed in 1..20 opens with a gate pair";

    const Outcome start = Play({"--headless", "--seed", seed, "--frames", "3"});
    const float verSpeed = (*ComponentOf(*Object(start.dump, "Player"), "PlayerMovement"))["verSpeed"];
    // Time to get 4 units beyond the pair: with the gates at z 20 and a verSpeed of 6, 24 / 6 = 4
    // s.
    const std::string seconds = std::to_string((right.z + 4.0f) / verSpeed);
    // Straight on, the avatar runs between the two gates; steered right it runs through one.
    const Outcome straight = Play({"--headless", "--seed", seed, "--seconds", seconds});
    const Outcome steered = Play({"--headless", "--seed", seed, "--seconds", seconds}, R"([{"t": 0.2, "axis": 1}])");
    ASSERT_EQ(straight.status, 0) << straight.err;
    ASSERT_EQ(steered.status, 0) << steered.err;
    for (const Gate& g : Gates(straight.dump)) EXPECT_FALSE(g.passed) << "gate " << g.id << " at z " << g.z;
    std::vector<Gate> passed;
    for (const Gate& g : Gates(steered.dump))
        if (g.passed) passed.push_back(g);
    ASSERT_EQ(passed.size(), 1u);
    // Ids can be compared between separate runs because both use the same seed.
    EXPECT_EQ(passed[0].id, right.id) << "the right-hand gate of the first pair";

    // The straight run serves as the baseline: same seed and length, but no gate taken.
    const Json& before = *ComponentOf(*Object(straight.dump, "Player"), "PlayerMovement");
    const Json& after = *ComponentOf(*Object(steered.dump, "Player"), "PlayerMovement");
    // Read after the run, since hits on the way may have raised the value seen in the first look;
    // it counts only up to maxRate.
    const float value = std::min(passed[0].curRate, passed[0].maxRate);
    ASSERT_TRUE(passed[0].mulType == "Rate" || passed[0].mulType == "Range") << passed[0].mulType;
    const bool rate = passed[0].mulType == "Rate";
    const Json& b = before["bulletData"];
    // Only the property named by mulType may change. A value of 3 adds 1.5 to curSpeed or 12 to
    // the range, each held within its own limits.
    const float expectedRate =
        rate ? std::clamp(float(b["curSpeed"]) + value * 0.5f, float(b["minSpeed"]), float(b["maxSpeed"]))
             : float(b["curSpeed"]);
    const float expectedRange =
        rate ? float(b["range"])
             : std::clamp(float(b["range"]) + value * 4.0f, float(b["minRange"]), float(b["maxRange"]));
    EXPECT_NEAR(float(after["bulletData"]["curSpeed"]), expectedRate, 1e-4f);
    EXPECT_NEAR(float(after["bulletData"]["range"]), expectedRange, 1e-4f);
    // The gun moves on by one step whichever property the gate raised.
    EXPECT_EQ(int(after["curGunInd"]), int(before["curGunInd"]) + 1);
}

TEST(DefaultLevel, EachBottleTakenByACollectorEarnsADiamondOnTheCounter) {
    // Without input the first bottles reach the first collector about 20 s in.
    const Outcome run = Play({"--headless", "--seed", "7", "--seconds", "26"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Object(run.dump, "HUD/PopButton"), nullptr) << "the counter took the demo button's place";
    const Json& manager = *ComponentOf(*Object(run.dump, "GameManager"), "GameManager");
    const int total = manager["totalDiamonds"];
    EXPECT_GE(total, 1);
    const Json* count = Object(run.dump, "HUD/DiamondCounter/Count");
    ASSERT_NE(count, nullptr);
    // The label must show the bare number, with no prefix or padding.
    EXPECT_EQ((*ComponentOf(*count, "TextLabel"))["text"], std::to_string(total));
    // Every image is either in flight (shown) or a hidden spare, never both.
    int images = 0, flying = 0;
    for (const Json& o : run.dump["objects"])
        if (o["path"] == "HUD/Diamonds/DiamondImg(Clone)") {
            ++images;
            flying += o["active"].get<bool>();
        }
    EXPECT_GE(images, 1);
    // Three images with one in flight must leave two spares. An image that was both would push the
    // sum too high, a lost one would leave it short.
    EXPECT_EQ(int(manager["diamondImgs"].size()) + flying, images);
}
