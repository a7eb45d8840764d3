/*
 * Walks the RIFF chunks of a WAV held in memory and converts its samples to floats. ReadWav gets
 * the sample layout from ReadFormat, stops at the first data chunk, and checks the length before
 * it sizes the clip's buffer. Layouts that ReadFormat turns down never reach the conversion, which
 * therefore handles just three sample widths.
 */
#include "engine/audio/WavReader.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/audio/Synth.h"

namespace engine {
namespace {
// Assembles the bytes as little-endian on any host: 44 AC 00 00 gives 68 + 172 * 256 = 44100. The
// unsigned cast keeps bytes above 127 from sign-extending. The caller must have checked that four
// bytes are there.
uint32_t U32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
uint16_t U16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint16_t(b[0] | b[1] << 8);
}

struct Format {
    int encoding = 0;  // 1: integer PCM, 3: float
    int channels = 0;
    int rate = 0;
    int bits = 0;
};

std::string ReadFormat(std::string_view chunk, Format& f) {
    if (chunk.size() < 16) return "has a format chunk shorter than 16 bytes";
    f.encoding = U16(chunk.data());
    f.channels = U16(chunk.data() + 2);
    // Kept unsigned until the range check, so a huge value cannot turn negative in an int.
    const uint32_t rate = U32(chunk.data() + 4);
    f.bits = U16(chunk.data() + 14);
    // The extensible form keeps the real encoding in the first two bytes of its sub-format.
    if (f.encoding == 0xFFFE) {
        if (chunk.size() < 26) return "has an extensible format chunk shorter than 26 bytes";
        f.encoding = U16(chunk.data() + 24);
    }
    if (f.channels != 1 && f.channels != 2) return "has " + std::to_string(f.channels) + " channels (expected 1 or 2)";
    if (rate < 8000 || rate > 192000)
        return "has a sample rate of " + std::to_string(rate) + " Hz (expected 8000 to 192000)";
    f.rate = int(rate);
    const bool pcm = f.encoding == 1 && (f.bits == 8 || f.bits == 16);
    const bool flt = f.encoding == 3 && f.bits == 32;
    if (!pcm && !flt)
        return "holds encoding " + std::to_string(f.encoding) + " with " + std::to_string(f.bits) +
               "-bit samples (expected PCM 8 or 16 bit, or 32-bit float)";
    return {};
}
}  // namespace

std::string ReadWav(std::string_view bytes, SoundClip& clip) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return "is not a WAV file (no RIFF WAVE header)";
    Format format;
    bool haveFormat = false;
    std::string_view data;
    bool haveData = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const char* head = bytes.data() + at;
        const size_t size = U32(head + 4);
        at += 8;
        // The loop condition guarantees that `at` is within the file here, so the subtraction
        // cannot wrap.
        if (size > bytes.size() - at) {
            // A truncated data chunk at the end is common in files cut short: read what is there.
            if (std::memcmp(head, "data", 4) != 0) return "has a chunk that runs past the end of the file";
        }
        // For a truncated data chunk, substr shortens the view to the bytes that are left.
        const std::string_view body = bytes.substr(at, size);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (std::string problem = ReadFormat(body, format); !problem.empty()) return problem;
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            data = body;
            haveData = true;
            // Stopping here means a format chunk must come before the data to be seen.
            break;
        }
        // Chunks are padded to an even size.
        at += size + (size & 1);
    }
    if (!haveFormat) return "has no format chunk before its data";
    if (!haveData) return "has no data chunk";
    const size_t sampleBytes = size_t(format.bits / 8);
    // The division drops an incomplete last frame: 10 bytes of 16-bit stereo make 10 / (2 * 2) = 2
    // frames. The divisor is never 0, because ReadFormat accepts only 8, 16 or 32 bits and one or
    // two channels.
    size_t frames = data.size() / (sampleBytes * size_t(format.channels));
    const size_t maxFrames = size_t(double(kMaxSoundSeconds) * format.rate);
    if (frames > maxFrames) return "is longer than " + std::to_string(int(kMaxSoundSeconds)) + " seconds";
    if (frames == 0) return "holds no samples";

    clip.sampleRate = format.rate;
    clip.channels = format.channels;
    clip.samples.resize(frames * size_t(format.channels));
    const char* p = data.data();
    for (float& s : clip.samples) {
        if (format.bits == 8) {
            // 8-bit samples are unsigned around 128: 0 becomes -1, 128 becomes 0 and 255 about
            // 0.992.
            s = (float(static_cast<unsigned char>(*p)) - 128.0f) / 128.0f;
        } else if (format.bits == 16) {
            s = float(int16_t(U16(p))) / 32768.0f;
        } else {
            const uint32_t raw = U32(p);
            float f;
            std::memcpy(&f, &raw, sizeof f);
            // The clip is already partly filled at this point, so a caller must discard it on
            // failure.
            if (!std::isfinite(f)) return "holds a sample that is not a finite number";
            // Float files may go past full scale; the mixer limits the sum, not each voice.
            s = std::fmax(-4.0f, std::fmin(4.0f, f));
        }
        p += sampleBytes;
    }
    return {};
}

}  // namespace engine
