#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/Mixer.h"

namespace {
using engine::Mixer;
using engine::PlayRequest;
using engine::SoundClip;

SoundClip Constant(float value, size_t frames, int rate = 48000) {
    SoundClip c;
    c.sampleRate = rate;
    c.samples.assign(frames, value);
    return c;
}

PlayRequest Request(const SoundClip& clip, uint32_t id, int priority = 128) {
    PlayRequest r;
    r.clip = &clip;
    r.id = id;
    r.priority = priority;
    return r;
}

TEST(Mixer, AFullMixerStealsTheOldestOfTheLowestPriority) {
    Mixer mixer;
    const SoundClip clip = Constant(0.01f, 48000);
    std::vector<float> out(2 * 64);
    // Voices 1..32; the even ones matter more.
    for (uint32_t id = 1; id <= 32; ++id) ASSERT_TRUE(mixer.Play(Request(clip, id, id % 2 ? 10 : 200)));
    mixer.Render(out.data(), 64);
    ASSERT_EQ(mixer.PlayingVoices(), Mixer::kVoices);

    const auto has = [&](uint32_t id) {
        const auto& ids = mixer.VoiceIds();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    struct Case {
        uint32_t id;
        int priority;
        uint32_t stolen;  // 0: the new sound is dropped
    };
    const Case cases[] = {
        {100, 10, 1},   // the oldest low one goes first
        {101, 50, 3},   // and the next oldest low one
        {102, 5, 0},    // below everything playing: dropped
        {103, 200, 5},  // a high one takes a low voice, never a high one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        mixer.Play(Request(clip, c.id, c.priority));
        mixer.Render(out.data(), 64);
        EXPECT_EQ(mixer.PlayingVoices(), Mixer::kVoices);
        EXPECT_EQ(has(c.id), c.stolen != 0);
        if (c.stolen) {
            EXPECT_FALSE(has(c.stolen));
        }
    }
    // With no low voices left, equal priority steals the oldest of equals.
    for (uint32_t id = 200; id < 220; ++id) mixer.Play(Request(clip, id, 200));
    mixer.Render(out.data(), 64);
    EXPECT_FALSE(has(2));
    EXPECT_TRUE(has(219));

    mixer.Stop(219);
    mixer.Render(out.data(), 64);
    EXPECT_FALSE(has(219));
    mixer.StopAll();
    mixer.Render(out.data(), 64);
    EXPECT_EQ(mixer.PlayingVoices(), 0);
}

TEST(Mixer, PitchResamplesAndSetsTheLength) {
    struct Case {
        int clipRate;
        float pitch;
        int expectedFrames;
    };
    // A 4800-frame clip: twice as fast is half as long; a 24 kHz clip plays at its own speed.
    const Case cases[] = {{48000, 1.0f, 4800}, {48000, 2.0f, 2400}, {48000, 0.5f, 9600}, {24000, 1.0f, 9600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        Mixer mixer;
        SoundClip ramp;
        ramp.sampleRate = c.clipRate;
        for (int i = 0; i < 4800; ++i) ramp.samples.push_back(0.2f * float(i) / 4800.0f);
        PlayRequest r = Request(ramp, 1);
        r.pitch = c.pitch;
        mixer.Play(r);
        std::vector<float> out(2 * 20000);
        mixer.Render(out.data(), 20000);
        int last = 0;
        for (int i = 0; i < 20000; ++i)
            if (out[size_t(i) * 2] != 0.0f) last = i;
        EXPECT_NEAR(last + 1, c.expectedFrames, 1);
        EXPECT_EQ(mixer.PlayingVoices(), 0);
    }
}

TEST(Mixer, TheLimiterKeepsEveryLoudMixInsideFullScaleAndFinite) {
    Mixer mixer;
    SoundClip loud = Constant(1.0f, 4800);
    SoundClip square;
    for (int i = 0; i < 4800; ++i) square.samples.push_back((i / 24) % 2 ? 1.0f : -1.0f);
    std::vector<float> out(2 * 4800);
    for (uint32_t id = 1; id <= 32; ++id) {
        PlayRequest r = Request(id % 2 ? loud : square, id);
        r.gain = 4.0f;
        r.pan = id % 3 ? -1.0f : 1.0f;
        mixer.Play(r);
    }
    // Requests a caller should never send still leave the output finite.
    PlayRequest bad = Request(loud, 99, 255);
    bad.gain = NAN;
    bad.pitch = INFINITY;
    bad.pan = NAN;
    mixer.Play(bad);
    mixer.SetMasterGain(8.0f);
    mixer.Render(out.data(), 4800);
    float peak = 0.0f;
    for (float v : out) {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.7f);

    // A quiet voice alone passes untouched once the limiter has let go.
    Mixer quiet;
    const SoundClip soft = Constant(0.25f, 480);
    PlayRequest r = Request(soft, 1);
    r.pan = 0.0f;
    quiet.Play(r);
    quiet.Render(out.data(), 480);
    EXPECT_NEAR(out[100], 0.25f, 1e-4f);
    EXPECT_NEAR(out[101], 0.25f, 1e-4f);
}

TEST(Mixer, PanSendsASoundToOneSide) {
    Mixer mixer;
    const SoundClip clip = Constant(0.3f, 480);
    PlayRequest r = Request(clip, 1);
    r.pan = 1.0f;
    mixer.Play(r);
    std::vector<float> out(2 * 480);
    mixer.Render(out.data(), 480);
    EXPECT_NEAR(out[20], 0.0f, 1e-6f);
    EXPECT_GT(out[21], 0.4f);
}

}  // namespace
