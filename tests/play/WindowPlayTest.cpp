// The runner in a real window under Xvfb, driven by xdotool as a designer would: F1 opens the
// inspector over the game and a value dragged in it changes the running game; a run played with
// keys and the mouse and recorded replays headless to the same dump. Skipped where Xvfb or
// xdotool is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

namespace {
namespace fs = std::filesystem;

bool Installed(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Read(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// A process id written by `echo $!`.
std::string Pid(const fs::path& file) {
    std::string pid;
    std::istringstream(Read(file)) >> pid;
    return pid;
}

/// Starts a server of our own on a free display number (its pid in dir/xvfb.pid); the display,
/// or "" when it never said which number it took.
std::string StartXvfb(const fs::path& dir, const std::string& screen) {
    const std::string xvfb = "Xvfb -displayfd 3 -screen 0 " + screen + " -nolisten tcp 3>" +
                             (dir / "display").string() + " >/dev/null 2>&1 & echo $! >" + (dir / "xvfb.pid").string();
    if (std::system(("sh -c '" + xvfb + "'").c_str()) != 0) return "";
    std::string number;
    for (int i = 0; i < 100 && number.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::istringstream(Read(dir / "display")) >> number;
    }
    return number.empty() ? "" : ":" + number;
}

/// Runs a shell command with DISPLAY set; its exit status.
int Shell(const std::string& display, const std::string& command) {
    return std::system(("export DISPLAY=" + display + "; " + command).c_str());
}

TEST(Window, F1OpensTheInspectorAndADraggedValueChangesTheRunningGame) {
    if (!Installed("Xvfb") || !Installed("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    const fs::path dir = fs::temp_directory_path() / ("runner_window_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);

    const std::string display = StartXvfb(dir, "800x1100x24");
    const std::string xvfbPid = Pid(dir / "xvfb.pid");
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";

    // The avatar's object carries a camera here: its field of view is the value dragged.
    std::ofstream(dir / "level.json") << R"({"format": "runner-level/1", "scene": [
        {"name": "Player", "tag": "Player", "position": [0, 1, -5],
         "components": [{"type": "Camera", "fieldOfView": 60, "backgroundColor": [0.3, 0.5, 0.8, 1]}]}]})";
    const std::string run = std::string(RUNNER_BINARY) + " --level " + (dir / "level.json").string() +
                            " --window 540x800 --seconds 6 --dump " + (dir / "dump.json").string() + " >" +
                            (dir / "out.txt").string() + " 2>&1 & echo $! >" + (dir / "runner.pid").string();
    ASSERT_EQ(Shell(display, "sh -c '" + run + "'"), 0);
    ASSERT_EQ(
        Shell(display, "xdotool search --sync --name Runner getwindowgeometry --shell >" + (dir / "geometry").string()),
        0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    int left = 0, top = 0;
    std::istringstream geometry(Read(dir / "geometry"));
    for (std::string line; std::getline(geometry, line);) {
        if (line.rfind("X=", 0) == 0) left = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0) top = std::stoi(line.substr(2));
    }

    // Window points; without a window manager keys go to the window under the pointer.
    const auto at = [&](int x, int y) {
        return "xdotool mousemove " + std::to_string(left + x) + " " + std::to_string(top + y);
    };
    EXPECT_EQ(Shell(display, at(270, 400) + " && xdotool key F1"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    // The inspector's first component is the Camera; its second row is fieldOfView.
    EXPECT_EQ(Shell(display, at(160, 474) + " && sleep 0.2 && xdotool mousedown 1 && sleep 0.2"), 0);
    for (int i = 0; i < 6; ++i) {
        Shell(display, "xdotool mousemove_relative 15 0");
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    EXPECT_EQ(Shell(display, "xdotool mouseup 1"), 0);

    // The run ends by itself and dumps what the game ran with.
    const std::string runnerPid = Pid(dir / "runner.pid");
    for (int i = 0; i < 200 && std::system(("kill -0 " + runnerPid + " 2>/dev/null").c_str()) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::system(("kill " + xvfbPid + " 2>/dev/null").c_str());
    ASSERT_TRUE(fs::exists(dir / "dump.json")) << Read(dir / "out.txt");
    const nlohmann::json dump = nlohmann::json::parse(Read(dir / "dump.json"));
    const float fov = dump["objects"][0]["components"][0]["fieldOfView"];
    EXPECT_GT(fov, 60.5f) << "dragged to the right, the value rises; the runner said:\n" << Read(dir / "out.txt");
    fs::remove_all(dir);
}

TEST(Window, ARecordedRunReplaysHeadlessToTheSameDump) {
    if (!Installed("Xvfb") || !Installed("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    const fs::path dir = fs::temp_directory_path() / ("runner_record_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string display = StartXvfb(dir, "700x1100x24");
    const std::string xvfbPid = Pid(dir / "xvfb.pid");
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";

    // The default level, unseeded: the run draws its seed and the recording keeps it.
    const std::string run = std::string(RUNNER_BINARY) + " --seconds 7 --record " + (dir / "recording.json").string() +
                            " --dump " + (dir / "window.json").string() + " >" + (dir / "out.txt").string() +
                            " 2>&1 & echo $! >" + (dir / "runner.pid").string();
    ASSERT_EQ(Shell(display, "sh -c '" + run + "'"), 0);
    ASSERT_EQ(
        Shell(display, "xdotool search --sync --name Runner getwindowgeometry --shell >" + (dir / "geometry").string()),
        0);
    int left = 0, top = 0;
    std::istringstream geometry(Read(dir / "geometry"));
    for (std::string line; std::getline(geometry, line);) {
        if (line.rfind("X=", 0) == 0) left = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0) top = std::stoi(line.substr(2));
    }
    // Input sent while the level still loads reaches the game all in its first frame, where a
    // drag collapses into a tap: wait until the recording shows frames running.
    const auto framesRecorded = [&] {
        const std::string text = Read(dir / "recording.json");
        std::size_t count = 0;
        for (std::size_t at = text.find("\"dt\""); at != std::string::npos; at = text.find("\"dt\"", at + 1)) ++count;
        return count;
    };
    for (int i = 0; i < 300 && framesRecorded() < 5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(framesRecorded(), 5u) << "the run never started: " << Read(dir / "out.txt");
    // Steer with a key held, a mouse drag across and back, and a key tapped.
    const std::string at = "xdotool mousemove " + std::to_string(left + 270) + " " + std::to_string(top + 700);
    EXPECT_EQ(Shell(display, at + " && sleep 0.8 && xdotool keydown d && sleep 0.7 && xdotool keyup d"), 0);
    EXPECT_EQ(Shell(display, "xdotool mousedown 1"), 0);
    for (int i = 0; i < 8; ++i) {
        Shell(display, "xdotool mousemove_relative -- " + std::to_string(i < 4 ? -20 : 25) + " 0");
        std::this_thread::sleep_for(std::chrono::milliseconds(70));
    }
    EXPECT_EQ(Shell(display, "xdotool mouseup 1 && sleep 0.3 && xdotool key Left"), 0);

    const std::string runnerPid = Pid(dir / "runner.pid");
    for (int i = 0; i < 200 && std::system(("kill -0 " + runnerPid + " 2>/dev/null").c_str()) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::system(("kill " + xvfbPid + " 2>/dev/null").c_str());
    ASSERT_TRUE(fs::exists(dir / "window.json")) << Read(dir / "out.txt");
    EXPECT_NE(Read(dir / "out.txt").find("runner: seed "), std::string::npos) << "an unseeded run says its seed";

    // Headless, with nothing but the recording: its seed, screen, frame times and input.
    const std::string replay = std::string(RUNNER_BINARY) + " --headless --input " + (dir / "recording.json").string() +
                               " --dump " + (dir / "replay.json").string() + " >>" + (dir / "out.txt").string() +
                               " 2>&1";
    ASSERT_EQ(std::system(replay.c_str()), 0) << Read(dir / "out.txt");
    const nlohmann::json window = nlohmann::json::parse(Read(dir / "window.json"));
    const nlohmann::json replayed = nlohmann::json::parse(Read(dir / "replay.json"));
    const std::string recording = Read(dir / "recording.json");
    EXPECT_NE(recording.find("\"touch\""), std::string::npos) << "the drag was recorded";
    EXPECT_NE(recording.find("\"key\": \"D\", \"down\": true"), std::string::npos) << "the held key was recorded";
    EXPECT_EQ(replayed["frame"], window["frame"]);
    EXPECT_EQ(replayed["time"], window["time"]);
    EXPECT_EQ(replayed["objects"], window["objects"]) << "the replay ends where the window run ended";
    fs::remove_all(dir);
}

}  // namespace
