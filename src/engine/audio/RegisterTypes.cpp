/*
 * Hooks the audio components, the sound loader and the audio settings reader into the engine's
 * registries.
 */
#include "engine/audio/RegisterTypes.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundAssets.h"
#include "engine/level/Level.h"

namespace engine::audio {

void RegisterTypes() {
    // A static's initializer runs on the first call alone, so later calls register nothing twice.
    static const bool once = [] {
        RegisterComponent<AudioSource>("AudioSource");
        RegisterComponent<AudioListener>("AudioListener");
        Level::RegisterAssetCategory("sounds", SoundAssets::Load);
        Level::RegisterSetting("audio", SoundAssets::ReadSettings, [] { Audio::SetLevelVolume(1.0f, false); });
        return true;
    }();
    (void)once;
}

}  // namespace engine::audio
