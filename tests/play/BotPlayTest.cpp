// The play bot on the default level, headless through the runner: over five seeds it clears more
// of the end wall and collects more diamonds than a run left alone, treats both stations and
// reaches the success panel; its balance report tells what the state dump shows; and a recording
// of its run replays without it to the same dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/CommandLine.h"
#include "app/Runner.h"
#include "engine/core/Log.h"
#include "support/TempPath.h"

namespace {
using Json = nlohmann::json;
namespace fs = std::filesystem;

// Long enough for the run to end and the success panel to have faded in.
constexpr const char* kSeconds = "80";

struct Played {
    Json dump;
    Json report;
};

/// Plays the default level headless with `extra` arguments; the dump and (if asked) the report.
Played Play(const std::string& name, std::vector<std::string> extra) {
    const fs::path dir = testing_support::TempPath("bot_play_" + name);
    fs::create_directories(dir);
    std::vector<std::string> args = {"--headless", "--dump", (dir / "dump.json").string(), "--report",
                                     (dir / "report").string()};
    for (std::string& a : extra) {
        if (a == "DIR") a = dir.string();
        args.push_back(a);
    }
    engine::Log::SetQuiet(true);
    std::ostringstream out, err;
    EXPECT_EQ(app::Run(app::ParseCommandLine(args), out, err), 0) << err.str();
    Played p;
    if (fs::exists(dir / "dump.json")) p.dump = Json::parse(std::ifstream(dir / "dump.json"));
    if (fs::exists(dir / "report.json")) p.report = Json::parse(std::ifstream(dir / "report.json"));
    EXPECT_TRUE(fs::exists(dir / "report.html"));
    fs::remove_all(dir);
    return p;
}

const Json& Component(const Json& dump, const std::string& path, const std::string& type) {
    static const Json none;
    for (const Json& o : dump["objects"])
        if (o["path"] == path)
            for (const Json& c : o["components"])
                if (c["type"] == type) return c;
    return none;
}

/// Chest boxes of the end wall still standing, as the dump shows them.
int BoxesStanding(const Json& dump) {
    int standing = 0;
    for (const Json& o : dump["objects"])
        for (const Json& c : o["components"])
            if (c["type"] == "ColorFiller" && c["isEndArea"] == true && o["active"] == true) ++standing;
    return standing;
}

// One seed a test, so that the seeds run side by side.
class BotPlay : public ::testing::TestWithParam<int> {};

TEST_P(BotPlay, OutplaysARunLeftAloneTreatsBothStationsAndReachesTheSuccessPanel) {
    const std::string s = std::to_string(GetParam());
    const Played bot = Play("bot" + s, {"--seed", s, "--seconds", kSeconds, "--bot"});
    const Played alone = Play("alone" + s, {"--seed", s, "--seconds", kSeconds});
    ASSERT_FALSE(bot.report.is_null());
    ASSERT_FALSE(alone.report.is_null());

    // The report tells what the dump shows.
    for (const Played* p : {&bot, &alone}) {
        const Json& manager = Component(p->dump, "GameManager", "GameManager");
        EXPECT_EQ(p->report["diamonds"], manager["totalDiamonds"]);
        EXPECT_EQ(p->report["boxesLeft"], BoxesStanding(p->dump));
        EXPECT_EQ(p->report["outcome"], manager["gameState"]);
        int destroyed = 0;
        for (const Json& line : p->report["lines"]) destroyed += line["destroyed"].get<int>();
        EXPECT_EQ(p->report["boxesDestroyed"], destroyed);
    }

    EXPECT_EQ(bot.report["outcome"], "Completed");
    EXPECT_FLOAT_EQ(Component(bot.dump, "ResultPanels/SuccessPanel", "CanvasGroup")["alpha"].get<float>(), 1.0f)
        << "the success panel has faded in";
    // A cup set at the cupping station, one lifted at the de-cupping station.
    EXPECT_GE(bot.report["cups"]["placed"].get<int>(), 1);
    EXPECT_GE(bot.report["cups"]["removed"].get<int>(), 1);
    EXPECT_GT(bot.report["boxesDestroyed"].get<int>(), alone.report["boxesDestroyed"].get<int>());
    EXPECT_GT(bot.report["diamonds"].get<int>(), alone.report["diamonds"].get<int>());
}

INSTANTIATE_TEST_SUITE_P(Seeds, BotPlay, ::testing::Range(1, 6));

TEST(BotRecording, ReplaysWithoutTheBotToTheSameDump) {
    const fs::path recording = testing_support::TempPath("bot_recording.json");
    const Played bot = Play("recorded", {"--seed", "3", "--seconds", "30", "--bot", "--record", recording.string()});
    // No seed and no length given: the recording brings both.
    const Played replay = Play("replay", {"--input", recording.string()});
    fs::remove(recording);
    ASSERT_FALSE(bot.dump.is_null());
    EXPECT_EQ(replay.dump["frame"], bot.dump["frame"]);
    EXPECT_EQ(replay.dump["objects"], bot.dump["objects"]);
    EXPECT_EQ(replay.report["cups"], bot.report["cups"]) << "the bot placed cups by 30 s; so did its replay";
}

}  // namespace
