/*
 * Bakes sounds from parameters and measures the samples instead of comparing them with stored
 * waveforms. Pitch is taken from the spacing of rising zero crossings, loudness from peaks and
 * averages, and duration from the sample count. Each test fills a SynthParams, passes it to
 * BakeSynth at one shared rate and examines the returned vector.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/Synth.h"

namespace {
using engine::BakeSynth;
using engine::SynthParams;
constexpr int kRate = 48000;

/// Mean distance in samples between rising zero crossings inside [from, to).
double MeanPeriod(const std::vector<float>& s, size_t from, size_t to) {
    std::vector<size_t> rises;
    // Starts one past `from` because each sample is compared with the one before it; `to` must not
    // exceed the vector's size.
    for (size_t i = from + 1; i < to; ++i)
        if (s[i - 1] < 0.0f && s[i] >= 0.0f) rises.push_back(i);
    // Without two crossings there is no full period to measure; 0 matches none of the expected
    // periods, so a silent stretch fails the test.
    if (rises.size() < 2) return 0.0;
    // Crossings at 100, 200 and 300 enclose two periods, so the mean is 200 / 2 = 100.
    return double(rises.back() - rises.front()) / double(rises.size() - 1);
}

TEST(Synth, EachWaveHasItsPeriodAndTheEnvelopesLength) {
    struct Case {
        SynthParams::Wave wave;
        float hz;
        float attack, sustain, decay;
        double period;  // samples
    };
    // The expected period is the rate divided by the frequency, for example 48000 / 480 = 100
    // samples.
    const Case cases[] = {
        {SynthParams::Wave::Square, 480.0f, 0.01f, 0.2f, 0.05f, 100.0},
        {SynthParams::Wave::Saw, 240.0f, 0.0f, 0.1f, 0.1f, 200.0},
        {SynthParams::Wave::Triangle, 1000.0f, 0.02f, 0.05f, 0.01f, 48.0},
        {SynthParams::Wave::Sine, 300.0f, 0.005f, 0.3f, 0.2f, 160.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.wave));
        SynthParams p;
        p.wave = c.wave;
        p.startHz = p.endHz = c.hz;
        p.attack = c.attack;
        p.sustain = c.sustain;
        p.decay = c.decay;
        const std::vector<float> s = BakeSynth(p, kRate);
        // The first case lasts 0.26 seconds, or 12480 samples; the tolerance of one sample allows
        // for rounding in the float durations.
        EXPECT_NEAR(double(s.size()), double(c.attack + c.sustain + c.decay) * kRate, 1.0);
        // Over the sustain, where the level holds still.
        const size_t from = size_t(c.attack * kRate), to = size_t((c.attack + c.sustain) * kRate);
        EXPECT_NEAR(MeanPeriod(s, from, to), c.period, 0.5);
        float peak = 0.0f;
        for (float v : s) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.9f);
        EXPECT_LE(peak, 1.0f);
        // The decay ends in silence, so a voice stops without a click.
        EXPECT_LT(std::fabs(s.back()), 0.05f);
    }
}

TEST(Synth, SlideVibratoFiltersAndRepeatsShapeTheSound) {
    SynthParams p;
    p.wave = SynthParams::Wave::Sine;
    p.startHz = 200.0f;
    p.endHz = 800.0f;
    p.slide = SynthParams::Slide::Exponential;
    p.attack = 0.0f;
    p.sustain = 1.0f;
    p.decay = 0.0f;
    // The slide is 48000 samples long, so a window from 23000 to 25000 is centred on its middle.
    // At 400 Hz the period is 120; a linear slide would be at 500 Hz there, with a period of 96,
    // and fail.
    const std::vector<float> slide = BakeSynth(p, kRate);
    // Halfway through an exponential slide from 200 to 800 Hz the pitch is at 400 Hz.
    EXPECT_NEAR(MeanPeriod(slide, 23000, 25000), 120.0, 3.0);

    SynthParams r = p;
    r.slide = SynthParams::Slide::Linear;
    // Equal start and end frequencies remove the slide, so any change of pitch between notes comes
    // from repeatSemitones.
    r.endHz = 200.0f;
    r.sustain = 0.1f;
    r.repeatCount = 3;
    r.repeatEvery = 0.25f;
    r.repeatSemitones = 12.0f;
    const std::vector<float> repeated = BakeSynth(r, kRate);
    // The third note starts at 2 * 0.25 = 0.5 seconds and lasts 0.1, which gives 28800 samples.
    EXPECT_NEAR(double(repeated.size()), (0.5 + 0.1) * kRate, 1.0);
    // Silence between notes, and each note an octave above the last.
    EXPECT_EQ(repeated[size_t(0.2 * kRate)], 0.0f);
    // Notes start every 12000 samples and last 4800. Their pitches of 200, 400 and 800 Hz give
    // periods of 240, 120 and 60.
    EXPECT_NEAR(MeanPeriod(repeated, 0, 4800), 240.0, 1.0);
    EXPECT_NEAR(MeanPeriod(repeated, 12000, 16800), 120.0, 1.0);
    EXPECT_NEAR(MeanPeriod(repeated, 24000, 28800), 60.0, 1.0);

    // A low-pass far below the tone takes most of it away; a high-pass far below leaves it.
    SynthParams tone = r;
    tone.repeatCount = 1;
    tone.startHz = tone.endHz = 4000.0f;
    const auto rms = [](const std::vector<float>& s) {
        double sum = 0;
        for (float v : s) sum += double(v) * v;
        return std::sqrt(sum / double(s.size()));
    };
    const double plain = rms(BakeSynth(tone, kRate));
    tone.lowPass = 200.0f;
    EXPECT_LT(rms(BakeSynth(tone, kRate)), plain * 0.1);
    // The low-pass is switched off again so that the high-pass is measured alone.
    tone.lowPass = 0.0f;
    tone.highPass = 50.0f;
    EXPECT_GT(rms(BakeSynth(tone, kRate)), plain * 0.95);
}

TEST(Synth, BakingIsRepeatableNoiseIncluded) {
    SynthParams p;
    p.wave = SynthParams::Wave::Noise;
    p.startHz = 3000.0f;
    p.endHz = 500.0f;
    p.vibratoDepth = 2.0f;
    p.vibratoRate = 8.0f;
    p.lowPass = 5000.0f;
    const std::vector<float> a = BakeSynth(p, kRate), b = BakeSynth(p, kRate);
    // Exact equality requires the noise to restart from the same state on every bake.
    ASSERT_EQ(a, b);
    double sum = 0;
    int changes = 0;
    for (size_t i = 1; i < a.size(); ++i) {
        sum += std::fabs(a[i]);
        changes += a[i] != a[i - 1];
        ASSERT_TRUE(std::isfinite(a[i]));
    }
    // The mean level and the number of changes rule out a result that repeats only because it is
    // silent or constant.
    EXPECT_GT(sum / double(a.size()), 0.05);
    EXPECT_GT(changes, int(a.size()) / 2);
}

}  // namespace
