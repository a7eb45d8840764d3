/*
 * Keeps one shared State with the mixer and settles who drives it: SDL's callback while a device
 * is open, otherwise EndFrame, which renders into the recording or just advances the voices. A
 * device and a recording exclude each other: OpenDevice returns early during a recording, and
 * StartRecording closes the device. Both OpenDevice and CloseDevice swap in a new mixer, which
 * starts at full gain, so ApplyGain has to follow each swap. A recording needs FinishRecording,
 * since the header written at the start claims zero frames.
 */
#include "engine/audio/Audio.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/audio/SoundAssets.h"
#include "engine/core/Log.h"

namespace engine::Audio {
namespace {
/// Most a frame mixes on the game thread: a frame longer than this (a stall, a debugger) skips
/// the rest rather than growing a buffer.
constexpr int kMaxFrameSamples = kSampleRate / 4;

struct State {
    std::unique_ptr<Mixer> mixer = std::make_unique<Mixer>(kSampleRate);
    SDL_AudioDeviceID device = 0;
    bool subsystemUp = false;
    std::vector<float> scratch = std::vector<float>(size_t(kMaxFrameSamples) * 2);
    std::vector<int16_t> pcm = std::vector<int16_t>(size_t(kMaxFrameSamples) * 2);
    // Fraction of a sample frame carried from one EndFrame to the next, so rounding down loses no
    // time.
    double owed = 0.0;
    uint64_t framesMixed = 0;
    std::FILE* recording = nullptr;
    int recordFramesPerFrame = 0;
    uint64_t recordedFrames = 0;
    bool recordFailed = false;
    float levelVolume = 1.0f;
    bool levelMuted = false;
    bool userMuted = false;
    uint32_t random = 0x2545F491u;
    uint32_t voiceIds = 0;

    // The device closes before the members are destroyed, because its callback holds a raw pointer
    // to the mixer.
    ~State() {
        if (device) SDL_CloseAudioDevice(device);
        if (recording) std::fclose(recording);
    }
};
State& S() {
    static State state;
    return state;
}

// The level's mute and the player's are separate flags; either one silences the mix, and the level
// volume survives underneath.
void ApplyGain() {
    State& s = S();
    s.mixer->SetMasterGain(s.levelMuted || s.userMuted ? 0.0f : s.levelVolume);
}

// SDL passes the length in bytes, and a stereo float frame takes 8: 4096 bytes ask for 512 frames.
void Callback(void* user, Uint8* stream, int length) {
    static_cast<Mixer*>(user)->Render(reinterpret_cast<float*>(stream), length / int(2 * sizeof(float)));
}

// Writes the lowest byte first whatever the host's byte order, as WAV requires: 48000 (0xBB80)
// becomes 80 BB 00 00.
void PutU32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

/// The 44-byte header of a 16-bit stereo PCM file holding `frames` frames.
void WavHeader(unsigned char* h, uint64_t frames) {
    const uint32_t data = uint32_t(frames * 4);
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes, so 36 of the 44 header bytes count.
    PutU32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutU32(h + 16, 16);
    h[20] = 1, h[21] = 0;  // PCM
    h[22] = 2, h[23] = 0;  // stereo
    PutU32(h + 24, kSampleRate);
    PutU32(h + 28, kSampleRate * 4);
    h[32] = 4, h[33] = 0;
    h[34] = 16, h[35] = 0;
    std::memcpy(h + 36, "data", 4);
    PutU32(h + 40, data);
}
}  // namespace

void OpenDevice() {
    State& s = S();
    if (s.device || s.recording) return;
    const char* driver = SDL_getenv("SDL_AUDIODRIVER");
    if (driver && SDL_strcasecmp(driver, "dummy") == 0) {
        Log::Info("audio: dummy driver; sound is mixed without a device");
        return;
    }
    if (!s.subsystemUp) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Info(std::string("audio: no audio device (") + SDL_GetError() + "); playing on without sound");
            return;
        }
        s.subsystemUp = true;
    }
    // The callback gets the mixer it was opened with; a new one is made for the device's rate
    // before the device starts, while only this thread can touch it.
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = Callback;
    auto mixer = std::make_unique<Mixer>(kSampleRate);
    want.userdata = mixer.get();
    // Only the frequency may differ from the request; the callback relies on stereo float.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        Log::Info(std::string("audio: no audio device (") + SDL_GetError() + "); playing on without sound");
        return;
    }
    if (have.freq != kSampleRate) {
        mixer = std::make_unique<Mixer>(have.freq);
        want.freq = have.freq;
        want.userdata = mixer.get();
        SDL_CloseAudioDevice(id);
        // Opened again because userdata is fixed at opening and the first device points at the old
        // mixer. No change is allowed this time, so the rate matches the new mixer.
        const SDL_AudioDeviceID again = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (again == 0) {
            Log::Info(std::string("audio: no audio device (") + SDL_GetError() + "); playing on without sound");
            return;
        }
        s.device = again;
    } else {
        s.device = id;
    }
    s.mixer = std::move(mixer);
    ApplyGain();
    // Before the callback starts: it reads samples from another thread.
    SoundAssets::BakePending();
    // SDL opens devices paused; the callback first runs after this call, once the mixer, gain and
    // clips are in place.
    SDL_PauseAudioDevice(s.device, 0);
}

void CloseDevice() {
    State& s = S();
    if (!s.device) return;
    // Closing comes before the mixer is replaced, or the callback could render from a destroyed
    // one.
    SDL_CloseAudioDevice(s.device);
    s.device = 0;
    // The device's mixer may have been made for another rate; the game thread's runs at ours.
    s.mixer = std::make_unique<Mixer>(kSampleRate);
    ApplyGain();
}

bool HasDevice() { return S().device != 0; }

bool Audible() { return S().device != 0 || S().recording != nullptr; }

Mixer& CurrentMixer() { return *S().mixer; }

std::string StartRecording(const std::filesystem::path& file, double frameSeconds) {
    State& s = S();
    CloseDevice();
    if (s.recording) std::fclose(s.recording);
    s.recording = std::fopen(file.string().c_str(), "wb");
    if (!s.recording) return "cannot be written";
    const double perFrame = std::round(frameSeconds * kSampleRate);
    // Whole frames per call keep the file independent of real frame times: 1/60 s gives 800. The
    // upper bound keeps EndFrame inside its buffers.
    s.recordFramesPerFrame = int(std::fmin(std::fmax(perFrame, 1.0), double(kMaxFrameSamples)));
    s.recordedFrames = 0;
    s.recordFailed = false;
    SoundAssets::BakePending();
    unsigned char header[44];
    WavHeader(header, 0);
    if (std::fwrite(header, 1, sizeof header, s.recording) != sizeof header) s.recordFailed = true;
    return {};
}

std::string FinishRecording() {
    State& s = S();
    if (!s.recording) return {};
    unsigned char header[44];
    WavHeader(header, s.recordedFrames);
    // Goes back to the start to overwrite the placeholder header with the real length; an earlier
    // write failure skips this.
    bool ok = !s.recordFailed && std::fseek(s.recording, 0, SEEK_SET) == 0 &&
              std::fwrite(header, 1, sizeof header, s.recording) == sizeof header;
    // fclose stands first so the file is closed even after a failure, and its own result counts
    // because it flushes buffered data.
    ok = std::fclose(s.recording) == 0 && ok;
    s.recording = nullptr;
    return ok ? std::string() : std::string("cannot be written");
}

void EndFrame(float deltaTime) {
    State& s = S();
    // The mixer allows a single consumer, and with a device open that is the callback.
    if (s.device) return;
    int frames;
    if (s.recording) {
        frames = s.recordFramesPerFrame;
    } else {
        // At 1/144 s and 48 kHz, 333.33 frames are owed: 333 are taken now and 0.33 waits. A
        // negative or non-finite delta adds nothing.
        s.owed += double(std::isfinite(deltaTime) ? std::fmax(deltaTime, 0.0f) : 0.0f) * s.mixer->sampleRate();
        frames = int(std::fmin(std::floor(s.owed), double(kMaxFrameSamples)));
        // Caps what is left after a stall: a one-second frame owes 48000, takes 12000 and drops
        // the rest instead of catching up later.
        s.owed = std::fmin(s.owed - frames, 1.0);
    }
    if (frames <= 0) return;
    s.framesMixed += uint64_t(frames);
    // Without a device or a file nobody hears the samples: the voices move on as if mixed, so
    // what plays, ends and is stolen stays the same, at a small share of the cost.
    if (!s.recording) {
        s.mixer->Advance(frames);
        return;
    }
    s.mixer->Render(s.scratch.data(), frames);
    // Render keeps samples within -1..1, so the scaled value fits in 16 bits.
    for (int i = 0; i < frames * 2; ++i) s.pcm[size_t(i)] = int16_t(std::lrint(s.scratch[size_t(i)] * 32767.0f));
    if (std::fwrite(s.pcm.data(), sizeof(int16_t), size_t(frames) * 2, s.recording) != size_t(frames) * 2)
        s.recordFailed = true;
    s.recordedFrames += uint64_t(frames);
}

void SetLevelVolume(float volume, bool muted) {
    State& s = S();
    s.levelVolume = volume;
    s.levelMuted = muted;
    ApplyGain();
}

void ToggleMute() {
    S().userMuted = !S().userMuted;
    ApplyGain();
}

bool IsMuted() { return S().levelMuted || S().userMuted; }

uint64_t FramesMixed() { return S().framesMixed; }

// A xorshift step; from a non-zero seed the state never becomes 0, where it would stick. The
// division maps it to -1..1: 0x40000000 gives -0.5.
float RandomSpread() {
    uint32_t& x = S().random;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return float(x) / 2147483648.0f - 1.0f;
}

uint32_t NewVoiceId() {
    uint32_t& n = S().voiceIds;
    // Zero means "no name" to the mixer, so the counter skips it when it wraps.
    if (++n == 0) n = 1;
    return n;
}

void Reset() {
    State& s = S();
    s.random = 0x2545F491u;
    // Queued like any other command: it also ends sounds queued before it, while those queued
    // afterwards still play.
    s.mixer->Restart();
    s.levelVolume = 1.0f;
    s.levelMuted = false;
    s.owed = 0.0;
    s.framesMixed = 0;
    ApplyGain();
}

}  // namespace engine::Audio
