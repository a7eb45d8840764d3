// The small synthesizer behind the level's "sounds": one oscillator with a frequency slide and
// vibrato, an attack / sustain / decay envelope, a low-pass and a high-pass, and repeats.
// Baking is pure: the same parameters always give the same samples, noise included.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/SoundClip.h"

namespace engine {

struct SynthParams {
    enum class Wave { Square, Saw, Triangle, Sine, Noise };
    enum class Slide { Linear, Exponential };

    Wave wave = Wave::Square;
    /// Share of a square wave's period spent high, 0.01..0.99.
    float duty = 0.5f;
    /// Hz at the start and the end of each note; noise changes value twice per period.
    float startHz = 440.0f;
    float endHz = 440.0f;
    /// How the frequency moves from start to end over a note: evenly in Hz or in pitch.
    Slide slide = Slide::Linear;
    /// Semitones up and down, and cycles per second.
    float vibratoDepth = 0.0f;
    float vibratoRate = 0.0f;
    /// Seconds: a linear rise to full level, a hold, a linear fall to silence.
    float attack = 0.005f;
    float sustain = 0.05f;
    float decay = 0.1f;
    /// One-pole filter corner frequencies in Hz; 0 leaves the filter out.
    float lowPass = 0.0f;
    float highPass = 0.0f;
    /// The note played `repeatCount` times, `repeatEvery` seconds apart, each `repeatSemitones`
    /// above the last (a jingle's arpeggio); the copies overlap and add.
    int repeatCount = 1;
    float repeatEvery = 0.0f;
    float repeatSemitones = 0.0f;
    /// Gain of the whole sound.
    float volume = 1.0f;

    float NoteSeconds() const { return attack + sustain + decay; }
    float TotalSeconds() const { return float(repeatCount - 1) * repeatEvery + NoteSeconds(); }
};

/// Longest sound the synthesizer or the WAV reader makes, in seconds.
constexpr float kMaxSoundSeconds = 10.0f;

/// Samples of `p` at `sampleRate` (mono). `p` must be in the ranges the level loader checks.
std::vector<float> BakeSynth(const SynthParams& p, int sampleRate);
/// How many samples BakeSynth gives, without baking.
size_t SynthSampleCount(const SynthParams& p, int sampleRate);

}  // namespace engine
