// Hot reload: a level file edited while the game runs replaces the running level at the end of
// the frame; a broken edit keeps the running level and reports the error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/level/LevelWatcher.h"
#include "engine/reflect/Description.h"
#include "support/SceneFixture.h"

namespace {
// Counts across the whole test program, so it is atomic in case threads allocate. It starts from a
// constant, which puts it in place before other static objects begin to call operator new.
std::atomic<long> liveAllocations{0};
}
// Counts what is allocated and not yet freed, for the leak check below.
void* operator new(std::size_t size) {
    // malloc(0) may return null, which the next line would take for memory running out, so a size
    // of zero asks for one byte.
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    ++liveAllocations;
    return p;
}
// The array forms go through the single-object ones, so that each allocation is counted once and
// not twice.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    void* p = std::malloc(size ? size : 1);
    // This form reports failure by returning null, and a failed allocation has nothing to free
    // later, so it is not counted.
    if (p) ++liveAllocations;
    return p;
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept {
    // Deleting null is legal and was never counted as an allocation; without this return the count
    // would drop below the true number.
    if (!p) return;
    --liveAllocations;
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
// The sized and nothrow forms end in the same function, since free needs neither the size nor the
// tag.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }

using namespace engine;
namespace fs = std::filesystem;

namespace {
// The default of 1 differs from the speeds the tests write, so a field that was not loaded shows
// up as a wrong value.
class Speed : public Component {
public:
    float verSpeed = 1.0f;
    static void Describe(Description<Speed>& d) { d.Field("verSpeed", &Speed::verSpeed); }
};

class LevelWatcherTest : public testing_support::SceneFixture {
protected:
    // The order matters: the component and the asset category are registered before the level that
    // uses both is loaded, and the files exist before they are read. The closing poll gives the
    // watcher its starting point; the first test expects it not to count as a reload.
    LevelWatcherTest() {
        RegisterComponent<Speed>("Speed");
        // Counts each build, which lets a test tell a reused asset from one built again. The
        // stream operator reads up to the first white space, enough for the one-letter contents
        // used here.
        Level::RegisterAssetCategory("blobs", [this](const Json&, const fs::path& file, ReadContext& ctx) {
            if (!fs::exists(file)) ctx.FailWith("cannot read \"" + file.filename().string() + "\"");
            ++builds;
            std::string content;
            std::ifstream(file) >> content;
            return std::make_shared<std::string>(content);
        });
        // The process id and the test's name keep apart tests that run at the same time; whatever
        // an earlier run left under the same name is cleared first.
        dir =
            fs::temp_directory_path() / ("watch_" + std::to_string(::getpid()) + "_" +
                                         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "blob.bin") << "x";
        Write(8);
        source = LevelSource::FromFile(dir / "level.json");
        LevelManager::SetStartLevel(source);
        Level::Load(source, scene);
        watcher.PollNow(scene);
    }
    ~LevelWatcherTest() override { fs::remove_all(dir); }

    /// Writes the level with `verSpeed`, or `raw` text; its time moves on, however coarse the clock.
    void Write(float verSpeed, const std::string& raw = "") {
        // `verSpeed` is ignored when `raw` is given. The stream is a temporary that closes at the
        // end of this statement, so its last write is done before Touch sets the file time.
        std::ofstream(dir / "level.json")
            << (raw.empty() ? R"({"format": "runner-level/1", "assets": {"blobs": {"b": {"file": "blob.bin"}}},
                 "scene": [{"name": "Player", "components": [{"type": "Speed", "verSpeed": )" +
                                  std::to_string(verSpeed) + "}]}]}"
                            : raw);
        Touch(dir / "level.json");
    }
    void Touch(const fs::path& file) {
        // Shared by all calls, so each touch adds one second more than the last: two writes within
        // the same clock tick still get different times.
        static int tick = 0;
        fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(++tick));
    }
    // Looks the object up on every call, because a reload replaces it and a kept pointer would go
    // stale.
    float Running() { return scene.Find("Player")->GetComponent<Speed>()->verSpeed; }

    // The cast fits because the "blobs" loader makes strings. The reference is good only while the
    // running level keeps the asset.
    const std::string& Blob() { return *std::static_pointer_cast<std::string>(Level::FindRunningAsset("blobs", "b")); }

    int builds = 0;
    fs::path dir;
    LevelSource source;
    LevelWatcher watcher;
};

TEST_F(LevelWatcherTest, AChangedValueTakesEffectAndAnUnchangedFileDoesNotReload) {
    watcher.PollNow(scene);
    EXPECT_EQ(watcher.reloads(), 0);
    Ref<SceneObject> old = scene.Find("Player");
    Write(11);
    watcher.PollNow(scene);
    EXPECT_EQ(watcher.reloads(), 1);
    EXPECT_FALSE(old) << "the running level was replaced";
    EXPECT_EQ(Running(), 11.0f);
    EXPECT_TRUE(watcher.error().empty());
    // The game's own reload (build index 0) loads the new text too.
    LevelManager::LoadLevel(0);
    Step();
    EXPECT_EQ(Running(), 11.0f);
}

TEST_F(LevelWatcherTest, AReloadBuildsTheCheckedAssetsOnceUnlessTheirFileChangedInBetween) {
    // The constructor's load has already built the blob, so the count starts afresh here.
    builds = 0;
    Write(11);
    watcher.PollNow(scene);
    EXPECT_EQ(watcher.reloads(), 1);
    EXPECT_EQ(builds, 1) << "the reload takes what the check built";

    // A file saved after the check and before the swap: the load reads it again, or the watcher,
    // taking the files' times after the reload, would never show the new content.
    const LevelSource edited = LevelSource::FromFile(dir / "level.json");
    Level::Check(edited);
    std::ofstream(dir / "blob.bin") << "z";
    Touch(dir / "blob.bin");
    Level::Reload(scene, edited);
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(Blob(), "z");

    // Another text than the one checked is loaded from scratch.
    Level::Check(edited);
    // The file holds 11 by now; getting 8 shows that `source` keeps the text it was made from. The
    // check and this load build the blob once each, taking the count from 3 to 5.
    Level::Reload(scene, source);
    EXPECT_EQ(Running(), 8.0f);
    EXPECT_EQ(builds, 5);
}

TEST_F(LevelWatcherTest, ABrokenFileKeepsTheRunningLevelAndReportsWhereItIsWrong) {
    Ref<SceneObject> player = scene.Find("Player");
    Write(
        0,
        R"({"format": "runner-level/1", "scene": [{"name": "Player", "components": [{"type": "Speed", "verSpeed": "fast"}]}]})");
    watcher.PollNow(scene);
    EXPECT_TRUE(player) << "still the same object";
    EXPECT_EQ(Running(), 8.0f);
    EXPECT_NE(watcher.error().find("level.json: /scene/0/components/0/verSpeed: expected a number, got \"fast\""),
              std::string::npos)
        << watcher.error();
    EXPECT_NE(Log::Lines().back().text.find("verSpeed: expected a number"), std::string::npos);
    Step(2);
    EXPECT_TRUE(player) << "the running level goes on";

    Write(0, R"({"format": "runner-level/1", "scene": [{"name": "Player" )");
    watcher.PollNow(scene);
    EXPECT_NE(watcher.error().find("invalid JSON"), std::string::npos) << watcher.error();

    Write(9);
    watcher.PollNow(scene);
    EXPECT_EQ(Running(), 9.0f);
    EXPECT_TRUE(watcher.error().empty()) << "a good edit clears the error";
}

TEST_F(LevelWatcherTest, ACheckedFilesSettingsReachTheRunningLevelOnlyWithTheSwap) {
    // The value is pasted into the JSON as it stands, so the caller chooses its type: "12" gives a
    // number, while "\"fast\"" brings its own quotes and gives a string.
    const auto withSettings = [](const std::string& verSpeed) {
        return R"({"format": "runner-level/1",
            "settings": {"input": {"Horizontal": {"rise": 9}}, "audio": {"volume": 0.5, "muted": true}},
            "scene": [{"name": "Player", "components": [{"type": "Speed", "verSpeed": )" +
               verSpeed + "}]}]}";
    };
    // The settings must start out different from those in the file, or the checks below would pass
    // without anything being applied.
    ASSERT_EQ(Input::Settings().rise, 3.0f);
    ASSERT_FALSE(Audio::IsMuted());
    Write(0, withSettings("\"fast\""));
    watcher.PollNow(scene);
    EXPECT_FALSE(watcher.error().empty());
    EXPECT_EQ(Input::Settings().rise, 3.0f) << "a broken file's settings stay out of the running level";
    EXPECT_FALSE(Audio::IsMuted());

    Write(0, withSettings("12"));
    watcher.PollNow(scene);
    EXPECT_EQ(Running(), 12.0f);
    EXPECT_EQ(Input::Settings().rise, 9.0f);
    EXPECT_TRUE(Audio::IsMuted());
}

TEST_F(LevelWatcherTest, ARemovedReferencedFileIsAnErrorAndTheLevelGoesOn) {
    fs::remove(dir / "blob.bin");
    watcher.PollNow(scene);
    EXPECT_NE(watcher.error().find("level.json: /assets/blobs/b: cannot read \"blob.bin\""), std::string::npos)
        << watcher.error();
    EXPECT_EQ(Running(), 8.0f);
    // No Touch is needed, as the file goes from missing to present. Only this poll counts as a
    // reload; the failed one before it did not.
    std::ofstream(dir / "blob.bin") << "y";
    watcher.PollNow(scene);
    EXPECT_TRUE(watcher.error().empty()) << watcher.error();
    EXPECT_EQ(watcher.reloads(), 1);
}

TEST_F(LevelWatcherTest, RepeatedReloadsLeakNothing) {
    const auto reload = [&](int n) {
        for (int i = 0; i < n; ++i) {
            // Speeds alternate between 10 and 11. The second run begins with the 10 the first one
            // ended on, and the total of 23 counts that write too: a newer file time is enough for
            // a reload.
            Write(float(10 + i % 2));
            watcher.PollNow(scene);
            Step();
        }
        // Log lines kept in memory would otherwise count as live allocations.
        Log::Clear();
    };
    // A few rounds first, so that buffers and tables which grow once and are then kept have their
    // size before the count is taken.
    reload(3);
    const long settled = liveAllocations.load();
    reload(20);
    EXPECT_EQ(liveAllocations.load(), settled);
    EXPECT_EQ(watcher.reloads(), 23);
}

}  // namespace
