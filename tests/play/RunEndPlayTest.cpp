// The default level played to its end without input: the avatar meets the end wall, the run
// ends in success, the success panel fades in and its Next starts a fresh run. The frame of the
// box hit is found by stepping the level in the test; the runner's dumps are then read at fixed
// times after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/CommandLine.h"
#include "app/Runner.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerMovement.h"
#include "support/GameFixture.h"
#include "support/TempPath.h"

namespace embedded {
extern const std::string_view defaultLevel;
}

namespace {
using Json = nlohmann::json;
namespace fs = std::filesystem;
using game::GameManager;
using game::GameState;
using game::PlayerMovement;

constexpr int kSeed = 7;
constexpr float kDt = 1.0f / 30.0f;

Json PlayDump(float seconds, const std::string& inputScript) {
    const fs::path dir = testing_support::TempPath("run_end_" + std::to_string(int(seconds * 1000)));
    fs::create_directories(dir);
    std::vector<std::string> args = {"--headless",
                                     "--seed",
                                     std::to_string(kSeed),
                                     "--seconds",
                                     std::to_string(seconds),
                                     "--dump",
                                     (dir / "dump.json").string()};
    if (!inputScript.empty()) {
        std::ofstream(dir / "input.json") << inputScript;
        args.insert(args.end(), {"--input", (dir / "input.json").string()});
    }
    engine::Log::SetQuiet(true);
    std::ostringstream out, err;
    const int status = app::Run(app::ParseCommandLine(args), out, err);
    EXPECT_EQ(status, 0) << err.str();
    Json dump;
    if (fs::exists(dir / "dump.json")) dump = Json::parse(std::ifstream(dir / "dump.json"));
    fs::remove_all(dir);
    return dump;
}

const Json& Component(const Json& dump, const std::string& path, const std::string& type) {
    static const Json none;
    for (const Json& o : dump["objects"])
        if (o["path"] == path)
            for (const Json& c : o["components"])
                if (c["type"] == type) return c;
    return none;
}

const Json& Object(const Json& dump, const std::string& path) {
    static const Json none;
    for (const Json& o : dump["objects"])
        if (o["path"] == path) return o;
    return none;
}

class RunEndPlayTest : public testing_support::GameFixture {
protected:
    RunEndPlayTest() {
        engine::Random::Seed(kSeed);
        LoadLevel(std::string(embedded::defaultLevel), "default level");
    }
    engine::CanvasGroup& Success() {
        return *scene.Find("ResultPanels/SuccessPanel")->GetComponent<engine::CanvasGroup>();
    }
};
}  // namespace

TEST_F(RunEndPlayTest, WithoutInputTheRunEndsInSuccessAndNextStartsAFreshRun) {
    // In the test's own frame loop: the frame of the hit and the panel's timeline after it.
    int hitFrame = 0;
    while (GameManager::instance->gameState == GameState::Playing && hitFrame < 120 * 30) {
        Step();
        ++hitFrame;
    }
    ASSERT_EQ(GameManager::instance->gameState, GameState::Completed) << "the run never reached a standing box";
    const float hitZ = PlayerMovement::instance->pos.z;
    const float hitTime = float(hitFrame) * kDt;
    std::printf("[ run ] the box hit comes %.2f s into the run, at z %.2f\n", hitTime, hitZ);
    // The panel's wait is game time, which the wall hit's slow beat stretches over more frames.
    const double hitElapsed = engine::Time::ElapsedPrecise();
    auto stepTo = [&](float since) {
        while (engine::Time::ElapsedPrecise() - hitElapsed < double(since) - 1e-4) Step();
    };
    stepTo(89 * kDt);
    EXPECT_FALSE(Success().gameObject().activeSelf()) << "still waiting out the 3 s";
    stepTo(105 * kDt);
    EXPECT_TRUE(Success().gameObject().activeSelf());
    const float curveEnd = GameManager::instance->popCurve.Evaluate(1.0f);
    EXPECT_EQ(Success().alpha, curveEnd) << "fully shown 3.5 s after the hit";
    // The runner below has a scene and routines of its own.
    engine::RoutineScheduler::Current().Clear();
    scene.Clear();

    // Through the runner, read from its dumps: the same run 3.5 s after the hit...
    const Json shown = PlayDump(hitTime + 3.5f, "");
    ASSERT_FALSE(shown.is_null());
    EXPECT_EQ(Component(shown, "GameManager", "GameManager")["gameState"], "Completed");
    EXPECT_EQ(float(Component(shown, "Player", "PlayerMovement")["pos"][2]), hitZ) << "the same run as the test's";
    EXPECT_TRUE(Object(shown, "ResultPanels/SuccessPanel")["active"].get<bool>());
    EXPECT_EQ(float(Component(shown, "ResultPanels/SuccessPanel", "CanvasGroup")["alpha"]), curveEnd);
    EXPECT_FALSE(Object(shown, "ResultPanels/FailPanel")["active"].get<bool>());

    // ...and a scripted click on Next half a second later: two seconds on, a fresh run.
    const float click = hitTime + 4.0f;
    const Json fresh = PlayDump(click + 2.0f, R"([{"t": )" + std::to_string(click) + R"(, "click": "Next"}])");
    ASSERT_FALSE(fresh.is_null());
    EXPECT_EQ(Component(fresh, "GameManager", "GameManager")["gameState"], "Playing");
    EXPECT_FALSE(Object(fresh, "ResultPanels/SuccessPanel")["active"].get<bool>());
    const Json& avatar = Object(fresh, "Player")["position"];
    const float verSpeed = Component(fresh, "Player", "PlayerMovement")["verSpeed"];
    EXPECT_EQ(float(avatar[0]), 0.0f);
    EXPECT_GT(float(avatar[2]), 0.0f);
    EXPECT_LE(float(avatar[2]), verSpeed * 2.0f + 1e-3f) << "running again from its start";
}

TEST(ResultPanelPlay, ItsCountsAgreeWithTheStateDumpOnceTheyHaveCountedUp) {
    // The seeded run without input hits the wall at about 74 s; by 84 s the panel has shown and
    // counted everything up.
    const Json dump = PlayDump(84.0f, "");
    ASSERT_FALSE(dump.is_null());
    ASSERT_TRUE(Object(dump, "ResultPanels/SuccessPanel")["active"].get<bool>()) << "the run should be over by now";
    const Json& panel = Component(dump, "ResultPanels/SuccessPanel/Card", "ResultPanel");
    ASSERT_FALSE(panel.is_null());

    int boxes = 0, burst = 0, cupsPlaced = -1, cupSpots = -1;
    for (const Json& o : dump["objects"])
        for (const Json& c : o["components"]) {
            if (c["type"] == "ColorFiller" && c["isEndArea"].get<bool>()) {
                ++boxes;
                if (c["oilComp"].get<bool>()) ++burst;
            }
            if (c["type"] == "InteractionHandler") {
                cupsPlaced = c["cupsPlaced"];
                cupSpots = c["cupSpots"];
            }
        }
    const int diamonds = Component(dump, "GameManager", "GameManager")["totalDiamonds"];
    EXPECT_GT(boxes, 0);
    EXPECT_GT(cupSpots, 0) << "the cupping station offered its spots";
    EXPECT_EQ(panel["diamonds"], diamonds);
    EXPECT_EQ(panel["cupsPlaced"], cupsPlaced);
    EXPECT_EQ(panel["cupSpots"], cupSpots);
    EXPECT_EQ(panel["boxesBurst"], burst);
    EXPECT_EQ(panel["boxes"], boxes);

    auto text = [&](const std::string& row) {
        return Component(dump, "ResultPanels/SuccessPanel/Card/" + row + "/Value", "TextLabel")["text"]
            .get<std::string>();
    };
    EXPECT_EQ(text("Diamonds"), std::to_string(diamonds));
    EXPECT_EQ(text("Cups"), std::to_string(cupsPlaced) + " / " + std::to_string(cupSpots));
    EXPECT_EQ(text("Boxes"), std::to_string(burst) + " / " + std::to_string(boxes));

    // One star for finishing, one more for each share of boxes burst reached.
    int stars = 1;
    for (const Json& share : panel["starShares"])
        if (float(burst) / float(boxes) >= share.get<float>()) ++stars;
    EXPECT_EQ(panel["starCount"], stars);
    const Json& on = panel["starOnColor"];
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(
            Component(dump, "ResultPanels/SuccessPanel/Card/Stars/Star" + std::to_string(i), "Image")["color"] == on,
            i <= stars)
            << "star " << i;
}
