/*
 * Turns a component's settings into play requests for the shared mixer. Play, PlayRising and
 * OnEnable all end in PlayShifted, which works out pitch and pan once, at the start of the sound,
 * so moving the source later does not re-pan it. Stop reaches the voices through the id that
 * PlayShifted assigns on first use.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioListener.h"
#include "engine/scene/Transform.h"

namespace engine {

void FieldTraits<std::shared_ptr<const SoundClip>>::Read(std::shared_ptr<const SoundClip>& v, const Json& j,
                                                         ReadContext& c) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    // Anything but a string counts as not found and is reported like an unknown name; null is the
    // accepted way to say "no sound".
    std::shared_ptr<void> found = j.is_string() ? c.FindAsset("sounds", j.get<std::string>()) : nullptr;
    if (!found) c.Fail("a sound name from /assets/sounds", j);
    v = std::static_pointer_cast<const SoundClip>(found);
}

Json FieldTraits<std::shared_ptr<const SoundClip>>::Write(const std::shared_ptr<const SoundClip>& v) {
    return v ? Json(v->name) : Json(nullptr);
}

void AudioSource::Describe(Description<AudioSource>& d) {
    d.Field("clip", &AudioSource::clip);
    d.Field("volume", &AudioSource::volume);
    d.Field("pitch", &AudioSource::pitch);
    d.Field("randomPitch", &AudioSource::randomPitch);
    d.Field("priority", &AudioSource::priority);
    d.Field("semitonesPerValue", &AudioSource::semitonesPerValue);
    d.Field("playOnEnable", &AudioSource::playOnEnable);
    d.State("plays", &AudioSource::plays_);
    d.Operation("Play", &AudioSource::Play);
    d.Operation("PlayRising", &AudioSource::PlayRising);
    d.Operation("Stop", &AudioSource::Stop);
}

void AudioSource::Play() { PlayShifted(0.0f); }

void AudioSource::PlayRising(float value) {
    // With 12 semitones per value, 0.5 raises the clip by 6. The clamp holds the shift to four
    // octaves either way, and a non-finite value plays it unshifted.
    PlayShifted(std::isfinite(value) ? std::clamp(value * semitonesPerValue, -48.0f, 48.0f) : 0.0f);
}

void AudioSource::PlayShifted(float semitones) {
    if (!clip) return;
    // The draw comes first, whether or not the mixer takes the sound, so the stream stays in
    // step with the plays.
    const float spread = randomPitch > 0 ? Audio::RandomSpread() * randomPitch : 0.0f;
    PlayRequest r;
    r.clip = clip.get();
    r.gain = std::clamp(volume, 0.0f, 4.0f);
    // Twelve semitones double the speed: a shift of 12 gives exp2(1) = 2.
    r.pitch = pitch * std::exp2((semitones + spread) / 12.0f);
    r.pan = AudioListener::PanFor(transform().position());
    r.priority = std::clamp(priority, 0, 255);
    // One name for all of this source's voices: Stop silences them all.
    if (voiceId_ == 0) voiceId_ = Audio::NewVoiceId();
    r.id = voiceId_;
    Audio::CurrentMixer().Play(r);
    // Counts plays requested, including those the mixer's full queue turned away.
    ++plays_;
}

void AudioSource::Stop() {
    // An id of 0 means nothing was played yet, so there is nothing to stop.
    if (voiceId_ != 0) Audio::CurrentMixer().Stop(voiceId_);
}

void AudioSource::OnEnable() {
    if (playOnEnable) Play();
}

}  // namespace engine
