// The sound of a run: one mixer, fed by the SDL2 audio device's callback where a window run
// has a device, else run on the game thread in step with the frame clock (headless runs, a
// dummy driver, no device at all): mixed when recording, else only moved on, as nobody hears
// it; the game plays the same either way. Recording writes that offline mix to a WAV file, so a
// seeded run with the same input gives the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/audio/Mixer.h"

namespace engine::Audio {

constexpr int kSampleRate = 48000;

/// Opens the audio device (48 kHz stereo float, or what the device gives). Without one, or
/// under SDL_AUDIODRIVER=dummy, logs one line and mixes on the game thread instead.
void OpenDevice();
/// Closes the device, if open; the mixer goes on without it. Safe to call at any time.
void CloseDevice();
bool HasDevice();
/// Whether the mix is heard: a device plays it or a recording writes it.
bool Audible();

/// The mixer everything plays through. Its sample rate is the device's, or kSampleRate.
Mixer& CurrentMixer();

/// Starts writing the mix to `file` (16-bit PCM stereo at kSampleRate), a fixed number of
/// samples per frame from `frameSeconds`. Returns "" or why the file cannot be written.
/// Recording always mixes on the game thread, so it closes the device.
std::string StartRecording(const std::filesystem::path& file, double frameSeconds);
/// Finishes the file's header. Returns "" or why the file cannot be written.
std::string FinishRecording();

/// The frame hook: without a device, moves the mix on by this frame's share of samples; only
/// when recording are they mixed (and written). Allocates nothing.
void EndFrame(float deltaTime);

/// The level's "settings.audio": master volume 0..1 and whether it starts muted.
void SetLevelVolume(float volume, bool muted);
/// The player's own mute (the M key); kept across level reloads.
void ToggleMute();
bool IsMuted();

/// Where the mix stands: the frames the game thread has moved the mix on by since the run began.
uint64_t FramesMixed();

/// A value in -1..1 for sounds' random pitch: a stream of the sound's own, so that sound never
/// shifts the game's random draws, and repeatable from Reset on.
float RandomSpread();
/// A fresh non-zero name for a voice.
uint32_t NewVoiceId();

/// Back to a fresh start: every voice stopped, the limiter at rest, the level's volume and mute
/// at their defaults, the player's mute kept. Tests and the runner call it between runs.
void Reset();

}  // namespace engine::Audio
