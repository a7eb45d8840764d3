// Hot reload: a level file edited while the game runs replaces the running level at the end of
// the frame; a broken edit keeps the running level and reports the error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "engine/level/LevelWatcher.h"
#include "engine/reflect/Description.h"
#include "support/SceneFixture.h"

namespace {
std::atomic<long> liveAllocations{0};
}
// Counts what is allocated and not yet freed, for the leak check below.
void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    ++liveAllocations;
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    void* p = std::malloc(size ? size : 1);
    if (p) ++liveAllocations;
    return p;
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept {
    if (!p) return;
    --liveAllocations;
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }

using namespace engine;
namespace fs = std::filesystem;

namespace {
class Speed : public Component {
public:
    float verSpeed = 1.0f;
    static void Describe(Description<Speed>& d) { d.Field("verSpeed", &Speed::verSpeed); }
};

class LevelWatcherTest : public testing_support::SceneFixture {
protected:
    LevelWatcherTest() {
        RegisterComponent<Speed>("Speed");
        Level::RegisterAssetCategory("blobs", [](const Json&, const fs::path& file, ReadContext& ctx) {
            if (!fs::exists(file)) ctx.FailWith("cannot read \"" + file.filename().string() + "\"");
            return std::make_shared<int>(1);
        });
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
        std::ofstream(dir / "level.json")
            << (raw.empty() ? R"({"format": "runner-level/1", "assets": {"blobs": {"b": {"file": "blob.bin"}}},
                 "scene": [{"name": "Player", "components": [{"type": "Speed", "verSpeed": )" +
                                  std::to_string(verSpeed) + "}]}]}"
                            : raw);
        Touch(dir / "level.json");
    }
    void Touch(const fs::path& file) {
        static int tick = 0;
        fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(++tick));
    }
    float Running() { return scene.Find("Player")->GetComponent<Speed>()->verSpeed; }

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

TEST_F(LevelWatcherTest, ARemovedReferencedFileIsAnErrorAndTheLevelGoesOn) {
    fs::remove(dir / "blob.bin");
    watcher.PollNow(scene);
    EXPECT_NE(watcher.error().find("level.json: /assets/blobs/b: cannot read \"blob.bin\""), std::string::npos)
        << watcher.error();
    EXPECT_EQ(Running(), 8.0f);
    std::ofstream(dir / "blob.bin") << "y";
    watcher.PollNow(scene);
    EXPECT_TRUE(watcher.error().empty()) << watcher.error();
    EXPECT_EQ(watcher.reloads(), 1);
}

TEST_F(LevelWatcherTest, RepeatedReloadsLeakNothing) {
    const auto reload = [&](int n) {
        for (int i = 0; i < n; ++i) {
            Write(float(10 + i % 2));
            watcher.PollNow(scene);
            Step();
        }
        Log::Clear();
    };
    reload(3);
    const long settled = liveAllocations.load();
    reload(20);
    EXPECT_EQ(liveAllocations.load(), settled);
    EXPECT_EQ(watcher.reloads(), 23);
}

}  // namespace
