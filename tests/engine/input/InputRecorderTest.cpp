// A recording replays what the game saw frame by frame: keys held and tapped between frames,
// fingers (one that goes down and up between two frames too), the stick, with uneven frame times.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/InputScript.h"
#include "support/TempPath.h"

using namespace engine;

namespace {
/// What the game reads in one frame.
std::string Seen() {
    std::ostringstream s;
    s << "axis " << Input::GetAxis("Horizontal") << " keys";
    for (int k = 0; k < int(Key::Count); ++k)
        if (Input::GetKey(Key(k))) s << " " << KeyName(Key(k)) << (Input::GetKeyDown(Key(k)) ? "(down)" : "");
    for (int i = 0; i < Input::TouchCount(); ++i) {
        const Touch& t = Input::GetTouch(i);
        s << " touch " << t.fingerId << " " << int(t.phase) << " " << t.position.x << "," << t.position.y << " d "
          << t.deltaPosition.x << "," << t.deltaPosition.y;
    }
    return s.str();
}

std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(InputRecorder, AReplayOfTheRecordingSeesWhatTheRecordedRunSaw) {
    const std::filesystem::path file = testing_support::TempPath("recording.json");
    Time::Reset();
    Input::Reset();
    Screen::SetSize(600, 1000);

    // What a window delivers between frames, frame by frame.
    const std::vector<std::function<void()>> between = {
        [] { Input::SetKeyState(Key::D, true); },
        [] {},
        [] {
            Input::SetKeyState(Key::D, false);
            Input::SetKeyState(Key::Left, true);
            Input::TapKey(Key::C);  // pressed and released within the frame
        },
        [] {
            Input::SetMouse({100, 200}, true);
        },
        [] {
            Input::SetMouse({130, 190}, true);
        },
        [] {},
        [] {
            Input::SetMouse({150, 190}, false);
            Input::SetKeyState(Key::Left, false);
            Input::SetStickX(-0.6f);
        },
        [] {
            // A finger down and up before the next frame: begins in it and ends in the one after.
            Input::SetFinger(42, true, {300, 400});
            Input::SetFinger(42, false, {300, 400});
        },
        [] { Input::SetStickX(0.0f); },
        [] {},
    };
    const float times[] = {0.016f, 0.034f, 0.1f, 0.0171f, 0.05f, 0.033f, 0.016f, 0.02f, 0.041f, 0.016f};

    std::vector<std::string> recorded;
    {
        InputRecorder recorder;
        ASSERT_EQ(recorder.Open(file.string(), 77), "");
        for (size_t i = 0; i < between.size(); ++i) {
            between[i]();
            Time::BeginFrame(times[i]);
            Input::BeginFrame(times[i]);
            recorder.RecordFrame(Time::Elapsed(), Time::DeltaTime());
            recorded.push_back(Seen());
            // Complete after every frame: a run that dies here still leaves a script.
            EXPECT_TRUE(nlohmann::json::accept(Read(file))) << "after frame " << i;
        }
        EXPECT_FALSE(recorder.failed());
    }

    Time::Reset();
    Input::Reset();
    Screen::SetSize(540, 960);
    InputScript script;
    script.Load(Read(file), "recording.json");
    ASSERT_EQ(script.recorded().frameTimes.size(), between.size());
    EXPECT_EQ(script.recorded().seed, 77u);
    EXPECT_EQ(script.recorded().screenWidth, 600);
    EXPECT_EQ(script.recorded().screenHeight, 1000);
    for (size_t i = 0; i < between.size(); ++i) {
        const float dt = script.recorded().frameTimes[i];
        EXPECT_EQ(dt, times[i]) << "frame times come back bit for bit";
        Time::BeginFrame(dt);
        script.Apply(Time::Elapsed());
        Input::BeginFrame(dt);
        EXPECT_EQ(Seen(), recorded[i]) << "frame " << i;
    }
    Input::Reset();
    std::filesystem::remove(file);
}

TEST(InputRecorder, AFileThatCannotBeMadeIsSaid) {
    InputRecorder recorder;
    EXPECT_EQ(recorder.Open("/nonexistent-folder/recording.json", 1), "cannot be written");
    recorder.RecordFrame(0.1f, 0.1f);  // nothing to write to, and no crash
}

}  // namespace
