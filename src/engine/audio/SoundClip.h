// A sound baked into samples once, when its level loads (a synthesized one only once the mix is
// heard: a device or a recording); voices only read it.
#pragma once

#include <string>
#include <vector>

namespace engine {

/// Interleaved float samples in -1..1 (synthesized ones may peak a little higher; the mixer's
/// limiter takes care of that). Immutable once built: the mixer thread reads it while it plays.
struct SoundClip {
    std::string name;
    int sampleRate = 48000;
    /// 1 (mono) or 2 (left, right).
    int channels = 1;
    std::vector<float> samples;
    /// Frames a clip holds before its samples are made (a synthesized sound nobody hears yet).
    size_t pendingFrames = 0;

    size_t FrameCount() const {
        if (samples.empty()) return pendingFrames;
        return channels > 0 ? samples.size() / size_t(channels) : 0;
    }
    double Seconds() const { return sampleRate > 0 ? double(FrameCount()) / sampleRate : 0.0; }
};

}  // namespace engine
