// Plays a sound of the level: from a bound operation (a button, an animator event, a game
// event such as a collector's onCollect), or when it is enabled. Panned by where it stands
// from the AudioListener; the voice is the mixer's, so a source may play many at once.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/audio/SoundClip.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"

namespace engine {

/// A sound field names a sound of /assets/sounds; null plays nothing.
template <>
struct FieldTraits<std::shared_ptr<const SoundClip>> {
    static void Read(std::shared_ptr<const SoundClip>& v, const Json& j, ReadContext& c);
    static Json Write(const std::shared_ptr<const SoundClip>& v);
};

class AudioSource final : public Component {
public:
    static void Describe(Description<AudioSource>& d);

    std::shared_ptr<const SoundClip> clip;
    /// Gain of this source's sounds, 0..4.
    float volume = 1.0f;
    /// Playback speed: 2 is an octave up.
    float pitch = 1.0f;
    /// Each play shifts the pitch by a random amount of up to this many semitones either way.
    float randomPitch = 0.0f;
    /// Higher priorities take a voice from lower ones when all are busy (0..255).
    int priority = 128;
    /// PlayRising: semitones added per unit of the value the caller passes.
    float semitonesPerValue = 12.0f;
    bool playOnEnable = false;

    /// Starts the clip on a new voice.
    void Play();
    /// Starts the clip `value` x semitonesPerValue semitones higher (a box that fills rises).
    void PlayRising(float value);
    /// Stops every voice this source started.
    void Stop();

    void OnEnable() override;

private:
    void PlayShifted(float semitones);
    uint32_t voiceId_ = 0;
    int plays_ = 0;
};

}  // namespace engine
