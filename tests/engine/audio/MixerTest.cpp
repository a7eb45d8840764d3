#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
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

    // A restart leaves nothing of the loud mix behind: the first sample after it is not held down.
    mixer.SetMasterGain(1.0f);
    mixer.Restart();
    mixer.Play(r);
    mixer.Render(out.data(), 480);
    EXPECT_NEAR(out[0], 0.25f, 1e-4f);
    EXPECT_EQ(mixer.PlayingVoices(), 1);
}

TEST(Mixer, PositionAfterIsTheFrameByFrameSumToTheBit) {
    const auto added = [](double p, double step, int64_t frames) {
        for (int64_t i = 0; i < frames; ++i) p += step;
        return p;
    };
    const double tie = std::ldexp(1.0, -53);  // half the spacing of doubles in [1, 2)
    struct Case {
        double position, step;
        int64_t frames;
    };
    const Case cases[] = {
        {0.0, 1.0, 48000},                      // pitch 1 on a clip at the mixer's rate
        {0.0, 44100.0 / 48000.0, 100000},       // resampled: the step itself is rounded
        {0.0, 0.1, 5},                          // too few frames for the grid to matter
        {0.0, 1.0 / 3.0, 200000},               // many binades crossed
        {3.5, 16.0 * 44100.0 / 48000.0, 4000},  // the fastest pitch
        {1.0, tie, 1000},                       // every sum a tie that rounds back to 1
        {1.0 + 2 * tie, tie, 1000},             // a tie that rounds up once, then back each time
        {1.0, 0.5 + tie, 1000},                 // ties while below 2, plain rounding above
        {4095.75, 1e-9, 10000},                 // a step under the spacing of some sums
        {0.0, 1e-300, 20},                      // too small to reason about: plain sums
        {0.0, 1.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " + " << c.step << " x " << c.frames);
        EXPECT_EQ(Mixer::PositionAfter(c.position, c.step, c.frames), added(c.position, c.step, c.frames));
    }
    // Steps as the game makes them: a float pitch with a random spread times a clip's rate.
    std::mt19937 random(7);
    const int rates[] = {48000, 44100, 22050, 8000};
    for (int i = 0; i < 300; ++i) {
        const float pitch = std::uniform_real_distribution<float>(0.01f, 16.0f)(random);
        const double step = double(pitch) * rates[i % 4] / 48000.0;
        const int64_t frames = std::uniform_int_distribution<int64_t>(0, 30000)(random);
        const double start = i % 3 ? added(0.0, step, i) : 0.0;
        ASSERT_EQ(Mixer::PositionAfter(start, step, frames), added(start, step, frames))
            << "step " << step << " from " << start << " x " << frames;
    }
}

TEST(Mixer, AdvanceMovesVoicesOnExactlyAsRenderDoes) {
    // Clips and pitches whose ends fall inside blocks, on block edges and past several blocks.
    std::vector<SoundClip> clips;
    const int lengths[] = {1, 799, 1600, 4801, 12000};
    for (int length : lengths)
        for (int rate : {48000, 44100}) {
            SoundClip c;
            c.sampleRate = rate;
            for (int i = 0; i < length; ++i) c.samples.push_back(0.002f * float(i % 17));
            clips.push_back(std::move(c));
        }
    Mixer heard, unheard;
    std::vector<float> out(2 * 12000), expected(2 * 12000);
    const int blocks[] = {1600, 1, 799, 1600, 12000, 3, 1600, 1601};
    uint32_t id = 0;
    for (int round = 0; round < 6; ++round) {
        // Past 32 voices: the later plays steal, by priority and age.
        for (int n = 0; n < 12; ++n, ++id) {
            PlayRequest r = Request(clips[id % clips.size()], id + 1, int(id % 3) * 60);
            r.pitch = 0.37f + 0.61f * float(id % 7);
            r.gain = 0.05f;
            heard.Play(r);
            unheard.Play(r);
        }
        if (round == 3) {
            heard.Stop(5);
            unheard.Stop(5);
        }
        for (int frames : blocks) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", block of " << frames);
            heard.Render(out.data(), frames);
            unheard.Advance(frames);
            ASSERT_EQ(unheard.VoiceIds(), heard.VoiceIds());
        }
    }
    // Once someone listens, the voices go on from the very same places.
    heard.Render(expected.data(), 12000);
    unheard.Render(out.data(), 12000);
    EXPECT_EQ(out, expected);

    // Steps of 0.3 and 1/3 added 4800 times fall a hair short of the clip's end, where a product
    // lands on it: the voice must still play after the block whose last frame is that one.
    for (int rate : {14400, 16000}) {
        SCOPED_TRACE(rate);
        Mixer a, b;
        SoundClip clip = Constant(0.01f, size_t(rate / 10));
        clip.sampleRate = rate;
        a.Play(Request(clip, 1));
        b.Play(Request(clip, 1));
        a.Render(out.data(), 4801);
        b.Advance(4801);
        EXPECT_EQ(a.PlayingVoices(), 1);
        EXPECT_EQ(b.PlayingVoices(), 1);
        a.Render(out.data(), 1);
        b.Advance(1);
        EXPECT_EQ(b.PlayingVoices(), a.PlayingVoices());
    }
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
