// Fuzz target: a sound file's bytes read as a WAV file. Whatever the bytes, the reader returns
// a reason or a clip of finite samples within the stated length.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/audio/Synth.h"
#include "engine/audio/WavReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::SoundClip clip;
    if (!engine::ReadWav(std::string_view(reinterpret_cast<const char*>(data), size), clip).empty()) return 0;
    if (clip.channels != 1 && clip.channels != 2) std::abort();
    if (clip.samples.empty() || clip.samples.size() % size_t(clip.channels) != 0) std::abort();
    if (clip.Seconds() > double(engine::kMaxSoundSeconds) + 1e-9) std::abort();
    for (float s : clip.samples)
        if (!std::isfinite(s)) std::abort();
    return 0;
}
