// The mixer: up to kVoices voices of baked clips, each with its gain, pitch (resampled) and pan,
// summed under a master gain and a soft limiter. The game thread sends it commands through a
// lock-free single-producer queue; Render runs on whichever one thread consumes the sound (the
// device's callback, or the game thread when there is no device) and never allocates or locks.
// When nothing consumes the sound, Advance moves the voices on as Render would without mixing.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/audio/SoundClip.h"

namespace engine {

struct PlayRequest {
    /// Must outlive the voice: clips stay in the sound cache for the program's life.
    const SoundClip* clip = nullptr;
    float gain = 1.0f;
    /// Playback speed: 2 plays an octave higher and half as long.
    float pitch = 1.0f;
    /// -1 full left, 0 centre, 1 full right.
    float pan = 0.0f;
    /// When every voice is busy, a sound takes the oldest voice of the lowest priority below
    /// or equal to its own; a sound of lower priority than all of them is dropped.
    int priority = 128;
    /// The caller's name for the voice, for Stop; 0 for none.
    uint32_t id = 0;
};

class Mixer {
public:
    static constexpr int kVoices = 32;
    static constexpr int kQueueSize = 256;

    explicit Mixer(int sampleRate = 48000) : sampleRate_(sampleRate) {}

    int sampleRate() const { return sampleRate_; }

    // Game thread: queued, heard from the next Render on. False when the queue is full (the
    // consumer has stalled); the sound is then dropped.
    bool Play(const PlayRequest& request);
    bool Stop(uint32_t id);
    bool StopAll();
    /// Every voice stopped and the limiter at rest, as in a new mixer: what one run leaves
    /// behind never shapes the next run's first samples.
    bool Restart();
    /// Master gain (0 when muted); read by Render without a lock.
    void SetMasterGain(float gain) { master_.store(gain, std::memory_order_relaxed); }
    float MasterGain() const { return master_.load(std::memory_order_relaxed); }

    /// Consumer thread: applies queued commands and writes `frames` interleaved stereo frames,
    /// every sample finite and inside -1..1.
    void Render(float* out, int frames);
    /// Consumer thread, when no one hears the samples: applies queued commands and moves every
    /// voice on by `frames` exactly as Render would (the same positions, the same voices ending
    /// at the same frame, so stealing picks the same voices), without computing a sample.
    void Advance(int frames);

    /// Where a voice at `position` stands after `frames` frames of `step` each: bit for bit the
    /// sum that adding `step` once a frame gives, in a few operations whatever `frames` is.
    static double PositionAfter(double position, double step, int64_t frames);

    /// Consumer thread (or tests): voices playing after the last Render.
    int PlayingVoices() const;
    /// Consumer thread (or tests): the id of each voice slot (0 when free), for checks of stealing.
    const std::array<uint32_t, kVoices>& VoiceIds() const { return voiceIds_; }

private:
    struct Command {
        enum class Kind : uint8_t { Play, Stop, StopAll, Restart } kind = Kind::Play;
        PlayRequest play;
    };
    struct Voice {
        const SoundClip* clip = nullptr;
        double position = 0.0;  // in the clip's frames
        double step = 1.0;
        float left = 0.0f, right = 0.0f;
        int priority = 0;
        uint64_t started = 0;
    };

    bool Push(const Command& c);
    void Apply(const Command& c);
    void Start(const PlayRequest& r);
    void ApplyQueued();
    void Free(int voice);

    int sampleRate_;
    std::atomic<float> master_{1.0f};

    // Single producer (Push), single consumer (Render): each index written by one side only.
    std::array<Command, kQueueSize> queue_{};
    std::atomic<uint32_t> head_{0};
    std::atomic<uint32_t> tail_{0};

    std::array<Voice, kVoices> voices_{};
    std::array<uint32_t, kVoices> voiceIds_{};
    uint64_t startCounter_ = 0;
    float limiterGain_ = 1.0f;
};

}  // namespace engine
