// The audio module's entry point: its components, the level's "sounds" and "settings.audio".
#pragma once

namespace engine::audio {
/// Registers AudioSource, AudioListener, the sound asset category and the audio setting
/// (idempotent).
void RegisterTypes();
}  // namespace engine::audio
