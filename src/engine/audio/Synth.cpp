#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {
constexpr double kTwoPi = 6.283185307179586;

/// Noise from a fixed-seed generator: a sound bakes to the same samples on every load and
/// machine, so a rendered run's WAV is repeatable.
struct NoiseSource {
    uint32_t state = 0x9E3779B9u;
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state) / 2147483648.0f - 1.0f;
    }
};

/// The correction that rounds a jump of a wave at phase 0 over one sample either side, so a
/// square or saw carries no harmonics above the sample rate's half to fold back as whistles.
float Blep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

/// Samples that `seconds` span; a float sum of times a hair above a whole count adds none.
size_t SampleCount(double seconds, int sampleRate) { return size_t(std::ceil(seconds * sampleRate - 0.05)); }

float Envelope(const SynthParams& p, double t) {
    if (t < p.attack) return float(t / p.attack);
    t -= p.attack;
    if (t < p.sustain) return 1.0f;
    t -= p.sustain;
    if (t < p.decay) return float(1.0 - t / p.decay);
    return 0.0f;
}

/// Adds one note, `semitones` above the sound's own pitch, into `out` from `first` on.
void AddNote(const SynthParams& p, float semitones, int sampleRate, size_t first, std::vector<float>& out) {
    const double shift = std::exp2(double(semitones) / 12.0);
    const double f0 = double(p.startHz) * shift, f1 = double(p.endHz) * shift;
    const double length = p.NoteSeconds();
    const size_t count = std::min(out.size() - first, SampleCount(length, sampleRate));
    const double steps = std::max(1.0, length * sampleRate);
    // The slide moves by a constant step (linear) or factor (exponential) per sample: the same
    // curve as evaluating it at each sample's time, without a power per sample.
    const bool exponential = p.slide == SynthParams::Slide::Exponential;
    const double slideStep = exponential ? std::pow(f1 / f0, 1.0 / steps) : (f1 - f0) / steps;
    const bool vibrato = p.vibratoDepth > 0 && p.vibratoRate > 0;
    const double vibratoStep = kTwoPi * p.vibratoRate / sampleRate;
    NoiseSource noise;
    float held = noise.Next();
    double phase = 0.0, f = f0;
    for (size_t i = 0; i < count; ++i) {
        double hz = f;
        if (vibrato) hz *= std::exp2(p.vibratoDepth / 12.0 * std::sin(vibratoStep * double(i)));
        float v = 0.0f;
        const float ph = float(phase), dt = float(std::min(hz / sampleRate, 0.5));
        switch (p.wave) {
            case SynthParams::Wave::Square: {
                const float fall = ph + 1.0f - p.duty;
                v = (ph < p.duty ? 1.0f : -1.0f) + Blep(ph, dt) - Blep(fall - std::floor(fall), dt);
                break;
            }
            case SynthParams::Wave::Saw:
                v = 2.0f * ph - 1.0f - Blep(ph, dt);
                break;
            case SynthParams::Wave::Triangle:
                v = 4.0f * std::abs(ph - 0.5f) - 1.0f;
                break;
            case SynthParams::Wave::Sine:
                v = std::sin(float(kTwoPi) * ph);
                break;
            case SynthParams::Wave::Noise:
                v = held;
                break;
        }
        out[first + i] += v * Envelope(p, double(i) / sampleRate);
        const double before = phase;
        phase += hz / sampleRate;
        if (phase >= 1.0) phase -= std::floor(phase);
        // Noise takes a new value at each half period: its frequency sets how hissy it is.
        if (p.wave == SynthParams::Wave::Noise && (phase < before || (before < 0.5 && phase >= 0.5)))
            held = noise.Next();
        f = exponential ? f * slideStep : f + slideStep;
    }
}

/// One-pole filters, run over the whole sound so that repeats are filtered as one signal.
void Filter(const SynthParams& p, int sampleRate, std::vector<float>& s) {
    if (p.lowPass > 0) {
        const float a = float(1.0 - std::exp(-kTwoPi * p.lowPass / sampleRate));
        float y = 0.0f;
        for (float& x : s) x = y += a * (x - y);
    }
    if (p.highPass > 0) {
        const float a = float(1.0 - std::exp(-kTwoPi * p.highPass / sampleRate));
        float low = 0.0f;
        for (float& x : s) {
            low += a * (x - low);
            x -= low;
        }
    }
}
}  // namespace

size_t SynthSampleCount(const SynthParams& p, int sampleRate) {
    return SampleCount(std::min(double(p.TotalSeconds()), double(kMaxSoundSeconds)), sampleRate);
}

std::vector<float> BakeSynth(const SynthParams& p, int sampleRate) {
    std::vector<float> out(SynthSampleCount(p, sampleRate), 0.0f);
    for (int r = 0; r < p.repeatCount; ++r) {
        const size_t first = size_t(std::llround(double(r) * p.repeatEvery * sampleRate));
        if (first >= out.size()) break;
        AddNote(p, float(r) * p.repeatSemitones, sampleRate, first, out);
    }
    Filter(p, sampleRate, out);
    for (float& x : out) x *= p.volume;
    return out;
}

}  // namespace engine
