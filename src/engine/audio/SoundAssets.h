// The level's "sounds": each either synthesized from parameters or read from a WAV file beside
// the level, baked once and kept in a cache by what made it, so a reload that leaves a sound
// alone costs nothing and a voice never outlives its samples. A synthesized sound is baked when
// the mix is first heard; until then its voices know its length alone.
#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "engine/audio/SoundClip.h"
#include "engine/audio/Synth.h"

namespace engine {

class ReadContext;

namespace SoundAssets {

/// Builds the sound a definition describes (checked; errors through `ctx` at their pointer).
std::shared_ptr<void> Load(const nlohmann::ordered_json& definition, const std::filesystem::path& file,
                           ReadContext& ctx);
/// Reads synthesizer parameters from a definition without baking (checked through `ctx`).
SynthParams ReadSynth(const nlohmann::ordered_json& definition, ReadContext& ctx);
/// Reads "settings.audio": {"volume": 0..1, "muted": false}.
void ReadSettings(const nlohmann::ordered_json& json, ReadContext& ctx);
/// Sounds baked so far (a test sees the cache at work).
size_t CachedCount();
/// Makes the samples of the synthesized sounds that wait for them: the mix is heard from now
/// on. Audio calls it before a device or a recording starts.
void BakePending();

}  // namespace SoundAssets
}  // namespace engine
