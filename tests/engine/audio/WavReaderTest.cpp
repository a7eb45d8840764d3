/*
 * Builds WAV files byte by byte in memory and checks that ReadWav turns good ones into float
 * samples and names the problem in bad ones. Small helpers produce the raw bytes, Wav wraps them
 * in chunks, and one table pairs each file with its expected samples or with a fragment of the
 * error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/audio/WavReader.h"

namespace {
using engine::ReadWav;
using engine::SoundClip;

// Writes the low byte first, the order RIFF files use, whatever the host's own order is.
void Put16(std::string& s, uint32_t v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

/// A WAV file with the given format fields around `data`; `dataSize` may lie about its length.
std::string Wav(int encoding, int channels, uint32_t rate, int bits, const std::string& data,
                uint32_t dataSize = UINT32_MAX, const std::string& extra = "") {
    std::string fmt;
    Put16(fmt, uint32_t(encoding));
    Put16(fmt, uint32_t(channels));
    Put32(fmt, rate);
    // Bytes per second, then bytes per frame: 16-bit stereo at 44100 Hz has 2 * 16 / 8 = 4 bytes
    // per frame and 176400 per second.
    Put32(fmt, rate * uint32_t(channels * bits / 8));
    Put16(fmt, uint32_t(channels * bits / 8));
    Put16(fmt, uint32_t(bits));
    // The RIFF size counts everything after its own field, "WAVE" included, so the tag belongs to
    // the body.
    std::string body = "WAVE";
    body += extra;
    body += "fmt ";
    Put32(body, uint32_t(fmt.size()));
    body += fmt;
    body += "data";
    Put32(body, dataSize == UINT32_MAX ? uint32_t(data.size()) : dataSize);
    body += data;
    std::string file = "RIFF";
    Put32(file, uint32_t(body.size()));
    return file + body;
}

std::string Floats(std::initializer_list<float> values) {
    std::string s;
    for (float v : values) {
        char b[4];
        std::memcpy(b, &v, 4);
        s.append(b, 4);
    }
    return s;
}

TEST(WavReader, ReadsEachEncodingAndRefusesDamage) {
    std::string pcm16;
    for (int v : {0, 16384, -32768, 32767}) Put16(pcm16, uint32_t(uint16_t(int16_t(v))));
    std::string oddChunk = "LIST";
    // The size says 3 although four bytes follow, since the padding is not counted. A reader that
    // does not skip it would look for "fmt " one byte too early.
    Put32(oddChunk, 3);
    oddChunk += "abc";
    oddChunk += '\0';  // padding to an even size

    struct Case {
        const char* what;
        std::string bytes;
        std::string problem;  // "" reads
        int channels;
        std::vector<float> samples;
    };
    // 8-bit samples are unsigned around 128, so 0xC0 gives (192 - 128) / 128 = 0.5 and 0x00 gives
    // -1; 16-bit ones are divided by 32768. Floats pass through unclamped. The data cut short
    // claims 1000 bytes but has 8, and the four samples present are still read. Strings holding
    // zero bytes are given an explicit length, because a plain literal would end at the first one.
    const Case cases[] = {
        {"8-bit mono", Wav(1, 1, 8000, 8, std::string("\x80\xC0\x00", 3)), "", 1, {0.0f, 0.5f, -1.0f}},
        {"16-bit stereo", Wav(1, 2, 44100, 16, pcm16), "", 2, {0.0f, 0.5f, -1.0f, 32767.0f / 32768.0f}},
        {"float after a padded chunk",
         Wav(3, 1, 48000, 32, Floats({0.25f, -2.0f}), UINT32_MAX, oddChunk),
         "",
         1,
         {0.25f, -2.0f}},
        {"data cut short", Wav(1, 1, 8000, 16, pcm16, 1000), "", 1, {0.0f, 0.5f, -1.0f, 32767.0f / 32768.0f}},
        {"not RIFF", "RIFX" + Wav(1, 1, 8000, 8, "a").substr(4), "is not a WAV file", 0, {}},
        {"three channels", Wav(1, 3, 8000, 8, "abc"), "has 3 channels", 0, {}},
        {"24-bit", Wav(1, 1, 8000, 24, "abc"), "expected PCM 8 or 16 bit, or 32-bit float", 0, {}},
        {"rate 0", Wav(1, 1, 0, 8, "a"), "sample rate of 0 Hz", 0, {}},
        {"no samples", Wav(1, 1, 8000, 16, "a"), "holds no samples", 0, {}},
        {"NaN", Wav(3, 1, 8000, 32, Floats({NAN})), "not a finite number", 0, {}},
        {"too long", Wav(1, 1, 8000, 8, std::string(8000 * 11, '\x80')), "longer than 10 seconds", 0, {}},
        {"header only", std::string("RIFF\x04\0\0\0WAVE", 12), "has no format chunk", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundClip clip;
        const std::string problem = ReadWav(c.bytes, clip);
        if (!c.problem.empty()) {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
            continue;
        }
        ASSERT_EQ(problem, "");
        EXPECT_EQ(clip.channels, c.channels);
        // Exact comparison works because all the expected values are fractions over powers of two,
        // which a float holds exactly.
        EXPECT_EQ(clip.samples, c.samples);
    }
}

}  // namespace
