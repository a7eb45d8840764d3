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
    NoiseSource noise;
    float held = noise.Next();
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / sampleRate;
        const double u = length > 0 ? t / length : 0.0;
        double f = p.slide == SynthParams::Slide::Linear ? f0 + (f1 - f0) * u : f0 * std::pow(f1 / f0, u);
        if (p.vibratoDepth > 0 && p.vibratoRate > 0)
            f *= std::exp2(p.vibratoDepth / 12.0 * std::sin(kTwoPi * p.vibratoRate * t));
        float v = 0.0f;
        const float ph = float(phase);
        switch (p.wave) {
            case SynthParams::Wave::Square:
                v = ph < p.duty ? 1.0f : -1.0f;
                break;
            case SynthParams::Wave::Saw:
                v = 2.0f * ph - 1.0f;
                break;
            case SynthParams::Wave::Triangle:
                v = 4.0f * std::abs(ph - 0.5f) - 1.0f;
                break;
            case SynthParams::Wave::Sine:
                v = float(std::sin(kTwoPi * phase));
                break;
            case SynthParams::Wave::Noise:
                v = held;
                break;
        }
        out[first + i] += v * Envelope(p, t);
        const double before = phase;
        phase += f / sampleRate;
        if (phase >= 1.0) phase -= std::floor(phase);
        // Noise takes a new value at each half period: its frequency sets how hissy it is.
        if (p.wave == SynthParams::Wave::Noise && (phase < before || (before < 0.5 && phase >= 0.5)))
            held = noise.Next();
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

std::vector<float> BakeSynth(const SynthParams& p, int sampleRate) {
    const double seconds = std::min(double(p.TotalSeconds()), double(kMaxSoundSeconds));
    std::vector<float> out(SampleCount(seconds, sampleRate), 0.0f);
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
