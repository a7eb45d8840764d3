/*
 * Loads small level texts built in memory and checks what becomes of their sounds: refusal with a
 * pointer to the bad value, baking and caching, and playback through the mixer. Mute, gain and
 * recording are reached through static calls on Audio, so the fixture resets that shared state
 * around every test. A test builds its JSON with a helper, loads it, and clears the scene before a
 * second good level is loaded. What a level produced is then read from Audio, from the sound cache
 * or from the running level's assets.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundAssets.h"
#include "engine/audio/Synth.h"
#include "engine/level/Level.h"
#include "engine/reflect/Description.h"
#include "support/SceneFixture.h"

namespace {
using testing_support::SceneFixture;

// The arguments are spliced in as raw JSON, so each must be a complete JSON value by itself; the
// defaults give an empty scene and no settings.
std::string Level(const std::string& sounds, const std::string& scene = "[]", const std::string& settings = "{}") {
    return R"({"format": "runner-level/1", "assets": {"sounds": )" + sounds + R"(}, "settings": )" + settings +
           R"(, "scene": )" + scene + "}";
}

class SoundAssetsTest : public SceneFixture {
protected:
    SoundAssetsTest() { engine::Audio::Reset(); }
    // A derived destructor runs before its base's, so audio is reset while the fixture's scene
    // still exists.
    ~SoundAssetsTest() override { engine::Audio::Reset(); }

    // Gives the error's text, or "" when the level loads. Searching "" for a non-empty message
    // finds nothing, so a bad level that loads by mistake fails its check. An exception of another
    // type is not caught here and fails the test.
    std::string LoadError(const std::string& text) {
        try {
            LoadLevel(text, "bad.json");
        } catch (const engine::LevelError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(SoundAssetsTest, ABadSoundIsALevelErrorAtItsPointer) {
    struct Case {
        std::string sounds;
        std::string message;
    };
    // Each message is a fragment looked for inside the whole error, so it may leave out the file
    // name or the end. In the repeat case the third note starts at 2 * 1 = 2 seconds and sustains
    // for 9, which makes at least 11 seconds and passes the limit of 10.
    const Case cases[] = {
        {R"({"a": {"wave": "organ"}})", "bad.json: /assets/sounds/a/wave: expected one of \"square\""},
        {R"({"a": {}})", "bad.json: /assets/sounds/a: a sound needs \"wave\""},
        {R"({"a": {"wave": "sine", "frequency": [100, 30000]}})", "/assets/sounds/a/frequency: expected a frequency"},
        {R"({"a": {"wave": "sine", "duty": 1.5}})", "/assets/sounds/a/duty: expected a share of the period"},
        {R"({"a": {"wave": "sine", "attack": 0, "sustain": 0, "decay": 0}})", "/assets/sounds/a: a sound lasts"},
        {R"({"a": {"wave": "sine", "sustain": 9, "repeat": {"count": 3, "every": 1}}})",
         "/assets/sounds/a: a sound of at most 10 seconds"},
        {R"({"a": {"wave": "sine", "repeat": {"count": 2.5}}})", "/assets/sounds/a/repeat/count: expected a whole"},
        {R"({"a": {"wave": "sine", "vibrato": {"speed": 3}}})", "/assets/sounds/a/vibrato/speed: unknown key"},
        {R"({"a": {"wave": "sine", "loud": true}})", "/assets/sounds/a/loud: unknown key"},
        {R"({"a": {"file": "x.wav"}})", "/assets/sounds/a/file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sounds);
        // The streamed part is evaluated only when the check fails, so the second load costs
        // nothing in a passing run.
        EXPECT_NE(LoadError(Level(c.sounds)).find(c.message), std::string::npos) << LoadError(Level(c.sounds));
    }
    // Sound "a" is valid here, so the only thing left to refuse is the component's reference to
    // the undeclared "b".
    const std::string wrongName = LoadError(Level(
        R"({"a": {"wave": "sine"}})", R"([{"name": "S", "components": [{"type": "AudioSource", "clip": "b"}]}])"));
    EXPECT_NE(wrongName.find("/scene/0/components/0/clip: expected a sound name from /assets/sounds"),
              std::string::npos)
        << wrongName;
    const std::string badSetting = LoadError(Level("{}", "[]", R"({"audio": {"volume": 2}})"));
    EXPECT_NE(badSetting.find("/settings/audio/volume: expected a gain from 0 to 1"), std::string::npos) << badSetting;

    // A level's mute is its own: the next level that says nothing of sound starts heard.
    LoadLevel(Level("{}", "[]", R"({"audio": {"muted": true}})"));
    EXPECT_TRUE(engine::Audio::IsMuted());
    scene.Clear();
    LoadLevel(Level("{}"));
    EXPECT_FALSE(engine::Audio::IsMuted());
}

TEST_F(SoundAssetsTest, SoundsAreBakedOnceAndKeptAcrossReloads) {
    const std::string text = Level(R"({"blip": {"wave": "square", "frequency": 660, "sustain": 0.02},
                                       "hum": {"wave": "sine", "frequency": 111, "sustain": 0.4}})");
    LoadLevel(text);
    // Later checks look only at the change from this count, so it does not matter what the cache
    // held before.
    const size_t baked = engine::SoundAssets::CachedCount();
    scene.Clear();
    LoadLevel(text);
    EXPECT_EQ(engine::SoundAssets::CachedCount(), baked);
    scene.Clear();
    // A tweak while tuning bakes just that sound again.
    LoadLevel(Level(R"({"blip": {"wave": "square", "frequency": 661, "sustain": 0.02},
                        "hum": {"wave": "sine", "frequency": 111, "sustain": 0.4}})"));
    // Only blip's frequency changed, so hum is found again and the count rises by one, not two.
    // The entry for the 660 Hz blip is still counted.
    EXPECT_EQ(engine::SoundAssets::CachedCount(), baked + 1);
}

TEST_F(SoundAssetsTest, ASynthesizedSoundIsBakedOnlyOnceTheMixIsHeard) {
    // Unheard (a headless run), a clip knows its length, so voices end and are stolen as when
    // mixed; a recording or a device bakes every waiting clip before it starts to mix.
    LoadLevel(Level(
        R"({"unheard": {"wave": "saw", "frequency": 523, "sustain": 0.03, "repeat": {"count": 2, "every": 0.05}}})"));
    // The cast is unchecked and relies on the "sounds" section holding SoundClip objects. A null
    // result stays null through it, so the assertion below catches a missing name before the clip
    // is used.
    const auto clip =
        std::static_pointer_cast<const engine::SoundClip>(engine::Level::FindRunningAsset("sounds", "unheard"));
    ASSERT_NE(clip, nullptr);
    // Repeats the JSON above field by field; the single frequency sets both ends of the slide.
    // Fields not set here keep their SynthParams defaults, so the sample comparison also requires
    // the loader to fall back to the same values.
    engine::SynthParams p;
    p.wave = engine::SynthParams::Wave::Saw;
    p.startHz = p.endHz = 523.0f;
    p.sustain = 0.03f;
    p.repeatCount = 2;
    p.repeatEvery = 0.05f;
    const std::vector<float> baked = engine::BakeSynth(p, engine::Audio::kSampleRate);
    EXPECT_TRUE(clip->samples.empty());
    EXPECT_EQ(clip->FrameCount(), baked.size());

    // The process id keeps test processes running side by side from writing the same file.
    const auto file = std::filesystem::temp_directory_path() / ("unheard_" + std::to_string(::getpid()) + ".wav");
    ASSERT_EQ(engine::Audio::StartRecording(file, 1.0 / 30.0), "");
    // The pointer was taken before the recording started, so this shows the waiting clip being
    // filled in place, not replaced by a new one.
    EXPECT_EQ(clip->samples, baked);
    EXPECT_EQ(clip->FrameCount(), baked.size());
    // Once heard, a sound loaded later is baked at once.
    scene.Clear();
    // This load has to come while the recording is still running, because that is what makes the
    // clip bake at once.
    LoadLevel(Level(R"({"heard": {"wave": "sine", "frequency": 300}})"));
    EXPECT_FALSE(std::static_pointer_cast<const engine::SoundClip>(engine::Level::FindRunningAsset("sounds", "heard"))
                     ->samples.empty());
    EXPECT_EQ(engine::Audio::FinishRecording(), "");
    std::filesystem::remove(file);
}

TEST_F(SoundAssetsTest, ASourcePlaysThroughTheMixerPannedByTheListenerAndMutes) {
    LoadLevel(Level(R"({"blip": {"wave": "square", "frequency": 660, "sustain": 0.5}})",
                    R"([{"name": "Ear", "components": [{"type": "AudioListener", "panWidth": 4}]},
                        {"name": "Right", "position": [4, 0, 0],
                         "components": [{"type": "AudioSource", "clip": "blip", "playOnEnable": true}]},
                        {"name": "Quiet", "components": [{"type": "AudioSource", "clip": "blip"}]}])",
                    R"({"audio": {"volume": 0.5}})"));
    Step(1);
    engine::Mixer& mixer = engine::Audio::CurrentMixer();
    // Only Right sets playOnEnable, so Quiet adds no voice until it is told to play.
    EXPECT_EQ(mixer.PlayingVoices(), 1);
    EXPECT_FLOAT_EQ(mixer.MasterGain(), 0.5f);
    // The pan is the sideways offset divided by panWidth: 4 / 4 = 1 and -1 / 4 = -0.25.
    EXPECT_EQ(engine::AudioListener::PanFor({4, 0, 0}), 1.0f);
    EXPECT_EQ(engine::AudioListener::PanFor({-1, 0, 0}), -0.25f);

    // Bound like any operation: a button, an animator event or a game event calls it.
    ASSERT_TRUE(engine::InvokeOperation(*scene.Find("Quiet"), "Play"));
    ASSERT_TRUE(engine::InvokeOperation(*scene.Find("Quiet"), "PlayRising", 0.5));
    Step(1);
    // Play and PlayRising each add a voice, even on the same source, so 1 + 2 = 3. Stop then ends
    // both of Quiet's voices and leaves the one from Right.
    EXPECT_EQ(mixer.PlayingVoices(), 3);
    ASSERT_TRUE(engine::InvokeOperation(*scene.Find("Quiet"), "Stop"));
    Step(1);
    EXPECT_EQ(mixer.PlayingVoices(), 1);

    engine::Audio::ToggleMute();
    EXPECT_TRUE(engine::Audio::IsMuted());
    // Muting brings the gain to zero without losing the level's volume, so the second toggle
    // returns to 0.5.
    EXPECT_EQ(mixer.MasterGain(), 0.0f);
    engine::Audio::ToggleMute();
    EXPECT_FLOAT_EQ(mixer.MasterGain(), 0.5f);
}

}  // namespace
