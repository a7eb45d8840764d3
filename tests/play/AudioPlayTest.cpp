// The default level's sound, rendered headless with --audio-out and read back from the WAV:
// what a player hears must line up with what the game did, frame for frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "app/CommandLine.h"
#include "app/Runner.h"
#include "engine/core/Log.h"
#include "game/player/PlayerMovement.h"
#include "support/TempPath.h"

namespace {
namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr int kPerFrame = kRate / 30;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The left channel of the runner's 16-bit stereo file, in -1..1.
std::vector<float> LeftChannel(const std::string& wav) {
    std::vector<float> out;
    for (size_t at = 44; at + 4 <= wav.size(); at += 4) {
        int16_t v;
        std::memcpy(&v, wav.data() + at, 2);
        out.push_back(float(v) / 32768.0f);
    }
    return out;
}

double Rms(const std::vector<float>& s, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count && i < s.size(); ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(count));
}

/// A sound starts in `frame` when its first 2 ms are clearly louder than the 2 ms before: the
/// mixer starts every sound a frame asks for at the first sample of that frame's share.
bool OnsetAt(const std::vector<float>& s, long frame) {
    if (frame < 1) return false;
    const size_t start = size_t(frame) * kPerFrame;
    return Rms(s, start, 96) > Rms(s, start - 96, 96) + 0.03;
}

bool OnsetNear(const std::vector<float>& s, long frame) {
    return OnsetAt(s, frame - 1) || OnsetAt(s, frame) || OnsetAt(s, frame + 1);
}

struct Heard {
    std::vector<long> shotFrames;
    long firstPassFrame = -1;
    std::string wav;
};

/// Plays the default level frame by frame, noting the frames in which the avatar fired (its
/// last shot time moved) and the first in which a gate changed its fire rate or range.
Heard PlaySeeded(const fs::path& wav, const std::string& seconds) {
    engine::Log::SetQuiet(true);
    std::ostringstream out, err;
    app::Session session(
        app::ParseCommandLine({"--headless", "--seed", "7", "--seconds", seconds, "--audio-out", wav.string()}), out,
        err);
    Heard run;
    EXPECT_TRUE(session.Open()) << err.str();
    float lastShoot = -1.0f, rate = -1.0f, range = -1.0f;
    for (long frame = 0; session.Step(); ++frame) {
        const game::PlayerMovement* avatar = game::PlayerMovement::instance.Get();
        if (!avatar) continue;
        if (frame > 0 && avatar->lastShoot != lastShoot) run.shotFrames.push_back(frame);
        // The first frame raises both by its start-up step; a gate is any later change.
        if (frame > 1 && run.firstPassFrame < 0 &&
            (avatar->bulletData.curSpeed != rate || avatar->bulletData.range != range))
            run.firstPassFrame = frame;
        lastShoot = avatar->lastShoot;
        rate = avatar->bulletData.curSpeed;
        range = avatar->bulletData.range;
    }
    EXPECT_EQ(session.Close(), 0) << err.str();
    run.wav = ReadFile(wav);
    return run;
}

TEST(AudioPlay, EveryShotAndTheFirstGatePassAreHeardWithinAFrame) {
    const fs::path dir = testing_support::TempPath("audio_play");
    fs::create_directories(dir);
    const Heard run = PlaySeeded(dir / "run.wav", "10");
    fs::remove_all(dir);

    ASSERT_EQ(run.wav.size(), 44u + 300u * kPerFrame * 4) << "a fixed share of samples per frame";
    EXPECT_EQ(run.wav.compare(0, 4, "RIFF"), 0);
    const std::vector<float> left = LeftChannel(run.wav);
    ASSERT_GT(run.shotFrames.size(), 10u);
    for (long frame : run.shotFrames) EXPECT_TRUE(OnsetNear(left, frame)) << "shot in frame " << frame;
    ASSERT_GT(run.firstPassFrame, 0) << "the seeded run passes a gate within 10 s";
    EXPECT_TRUE(OnsetNear(left, run.firstPassFrame)) << "gate pass in frame " << run.firstPassFrame;

    // Between sounds the mix falls silent: nothing hums or clicks on its own.
    float peak = 0.0f;
    for (float v : left) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.2f);
    EXPECT_LT(peak, 1.0f);
    EXPECT_LT(Rms(left, 0, kPerFrame / 2), 1e-4) << "the first frame has nothing to play yet";
}

TEST(AudioPlay, ASeededRunRendersTheSameBytesTwice) {
    const fs::path dir = testing_support::TempPath("audio_twice");
    fs::create_directories(dir);
    const Heard first = PlaySeeded(dir / "a.wav", "4");
    const Heard second = PlaySeeded(dir / "b.wav", "4");
    fs::remove_all(dir);
    ASSERT_GT(first.wav.size(), 44u);
    EXPECT_TRUE(first.wav == second.wav);
}

}  // namespace
