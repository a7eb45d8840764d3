/*
 * Turns JSON sound definitions into shared clips. Load checks a definition, prepares a cache key
 * and a bake step, and runs that step only when the cache has no clip under the key. A synthesized
 * clip made while nothing is audible gets a length but no samples and joins a pending list, which
 * BakePending later fills in and empties. Cache and list are process-wide, and the list's raw
 * pointers rely on the cache never erasing an entry. Bad input is reported through the
 * ReadContext.
 */
#include "engine/audio/SoundAssets.h"

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/WavReader.h"
#include "engine/core/Files.h"
#include "engine/reflect/FieldTraits.h"
#include "engine/reflect/ReadContext.h"

namespace engine::SoundAssets {
namespace {
using Json = nlohmann::ordered_json;

/// Largest WAV file read: ten seconds of 192 kHz stereo float, with room for other chunks.
constexpr size_t kWavLimit = 16u << 20;

/// Clips are never dropped: a voice on the mixer thread may still read one after its level is
/// gone, and a designer's tweaks while tuning are few.
std::map<std::string, std::shared_ptr<SoundClip>>& Cache() {
    static std::map<std::string, std::shared_ptr<SoundClip>> cache;
    return cache;
}
/// Synthesized clips of the cache whose samples are not made yet.
std::vector<std::pair<SoundClip*, SynthParams>>& Pending() {
    static std::vector<std::pair<SoundClip*, SynthParams>> pending;
    return pending;
}

/// A number in [lo, hi] under `key`, or `fallback` when the key is left out.
float Number(const Json& def, const char* key, float fallback, float lo, float hi, const char* unit, ReadContext& ctx) {
    if (!def.contains(key)) return fallback;
    ReadContext::Step step(ctx, key);
    const Json& j = def[key];
    // The range is tested on the double, before narrowing to float, and the negated form turns
    // away NaN as well. A duty of 0 fails with "a share of the period from 0.01 to 0.99".
    if (!j.is_number() || !(j.get<double>() >= lo && j.get<double>() <= hi)) {
        char expected[96];
        std::snprintf(expected, sizeof expected, "%s from %g to %g", unit, double(lo), double(hi));
        ctx.Fail(expected, j);
    }
    return j.get<float>();
}

// Returns the enum value whose number is the matching index in `names`, so each table must follow
// the enumerator order: "triangle" is at index 2, as is Wave::Triangle. The list of expected names
// grows during the search and is complete once nothing has matched. No value follows Fail, so this
// relies on Fail not returning.
template <class E, size_t N>
E Choice(const Json& def, const char* key, E fallback, const std::array<const char*, N>& names, ReadContext& ctx) {
    if (!def.contains(key)) return fallback;
    ReadContext::Step step(ctx, key);
    const Json& j = def[key];
    std::string expected = "one of";
    for (size_t i = 0; i < N; ++i) {
        if (j.is_string() && j.get<std::string>() == names[i]) return E(i);
        expected += std::string(i ? ", \"" : " \"") + names[i] + "\"";
    }
    ctx.Fail(expected, j);
}
}  // namespace

// The order of reading matters: the envelope times come before "repeat", whose default spacing
// uses them, and the total length is checked once both are known.
SynthParams ReadSynth(const Json& def, ReadContext& ctx) {
    ctx.CheckKeys(def,
                  {"wave", "duty", "frequency", "slide", "vibrato", "attack", "sustain", "decay", "lowPass", "highPass",
                   "repeat", "volume"},
                  "synthesizer parameters");
    SynthParams p;
    if (!def.contains("wave")) ctx.FailWith("a sound needs \"wave\" (synthesized) or \"file\" (a WAV file)");
    static constexpr std::array<const char*, 5> kWaves = {"square", "saw", "triangle", "sine", "noise"};
    p.wave = Choice(def, "wave", SynthParams::Wave::Square, kWaves, ctx);
    p.duty = Number(def, "duty", 0.5f, 0.01f, 0.99f, "a share of the period", ctx);
    if (def.contains("frequency")) {
        ReadContext::Step step(ctx, "frequency");
        const Json& f = def["frequency"];
        // The floor of 1 Hz keeps both ends above zero, which the exponential slide needs to take
        // their ratio.
        const auto hz = [](const Json& v) { return v.is_number() && v.get<double>() >= 1 && v.get<double>() <= 20000; };
        if (hz(f)) {
            p.startHz = p.endHz = f.get<float>();
        } else if (f.is_array() && f.size() == 2 && hz(f[0]) && hz(f[1])) {
            p.startHz = f[0].get<float>();
            p.endHz = f[1].get<float>();
        } else {
            ctx.Fail("a frequency in Hz from 1 to 20000, or [start, end]", f);
        }
    }
    static constexpr std::array<const char*, 2> kSlides = {"linear", "exponential"};
    p.slide = Choice(def, "slide", SynthParams::Slide::Linear, kSlides, ctx);
    if (def.contains("vibrato")) {
        ReadContext::Step step(ctx, "vibrato");
        const Json& v = def["vibrato"];
        ctx.CheckKeys(v, {"depth", "rate"}, "vibrato depth (semitones) and rate (Hz)");
        // An empty vibrato object gives half a semitone at 6 Hz, while leaving the object out
        // keeps a depth of 0 and so no vibrato.
        p.vibratoDepth = Number(v, "depth", 0.5f, 0.0f, 24.0f, "semitones", ctx);
        p.vibratoRate = Number(v, "rate", 6.0f, 0.0f, 100.0f, "a rate in Hz", ctx);
    }
    p.attack = Number(def, "attack", p.attack, 0.0f, kMaxSoundSeconds, "seconds", ctx);
    p.sustain = Number(def, "sustain", p.sustain, 0.0f, kMaxSoundSeconds, "seconds", ctx);
    p.decay = Number(def, "decay", p.decay, 0.0f, kMaxSoundSeconds, "seconds", ctx);
    // The sum must exceed half a millisecond, which at 48000 Hz is 24 samples, so a note is never
    // baked empty.
    if (!(p.NoteSeconds() > 0.0005f)) ctx.FailWith("a sound lasts: attack, sustain and decay add up to 0");
    p.lowPass = Number(def, "lowPass", 0.0f, 0.0f, 20000.0f, "a corner frequency in Hz (0: none)", ctx);
    p.highPass = Number(def, "highPass", 0.0f, 0.0f, 20000.0f, "a corner frequency in Hz (0: none)", ctx);
    if (def.contains("repeat")) {
        ReadContext::Step step(ctx, "repeat");
        const Json& r = def["repeat"];
        ctx.CheckKeys(r, {"count", "every", "semitones"}, "count, every (seconds) and semitones");
        p.repeatCount = int(Number(r, "count", 2.0f, 1.0f, 16.0f, "a count", ctx));
        // The int conversion cuts off a fraction, and comparing back finds it: 2.5 became 2, and
        // 2.0 differs from 2.5.
        if (r.contains("count") && float(p.repeatCount) != r["count"].get<float>()) {
            ReadContext::Step s(ctx, "count");
            ctx.Fail("a whole count from 1 to 16", r["count"]);
        }
        // By default each repeat starts where the note before it ends; 0 stacks all copies at the
        // same moment.
        p.repeatEvery = Number(r, "every", p.NoteSeconds(), 0.0f, 2.0f, "seconds", ctx);
        p.repeatSemitones = Number(r, "semitones", 0.0f, -24.0f, 24.0f, "semitones", ctx);
    }
    // The separate limits do not bound the sum. Three notes of 0.155 s spaced 0.5 s apart last 2 *
    // 0.5 + 0.155 = 1.155 s, but sixteen spaced 2 s apart would pass 30 s.
    if (p.TotalSeconds() > kMaxSoundSeconds)
        ctx.FailWith("a sound of at most " + std::to_string(int(kMaxSoundSeconds)) + " seconds (attack, sustain, " +
                     "decay and repeats)");
    p.volume = Number(def, "volume", 1.0f, 0.0f, 1.0f, "a gain", ctx);
    return p;
}

std::shared_ptr<void> Load(const Json& def, const std::filesystem::path& file, ReadContext& ctx) {
    // Taken before the nested steps below are opened, while the last step is still the sound's
    // own.
    const std::string name = ctx.LastStep();
    std::string key;
    std::function<void(SoundClip&)> bake;
    // A definition without "file" is read as a synthesized one. The value of "file" is not used
    // here, since the path arrives in the `file` argument.
    if (def.is_object() && def.contains("file")) {
        ctx.CheckKeys(def, {"file", "volume"}, "file and volume");
        const float volume = Number(def, "volume", 1.0f, 0.0f, 1.0f, "a gain", ctx);
        ReadContext::Step step(ctx, "file");
        std::string bytes;
        if (std::string problem = Files::ReadWhole(file, kWavLimit, bytes); !problem.empty())
            ctx.FailWith("\"" + file.string() + "\" " + problem);
        SoundClip read;
        if (std::string problem = ReadWav(bytes, read); !problem.empty())
            ctx.FailWith("\"" + file.string() + "\" " + problem);
        // The gain goes into the samples themselves, so the key has to include it.
        for (float& s : read.samples) s *= volume;
        // The content is the key: an edited file is a new sound, an unchanged one is reused.
        key = "wav:" + std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>()(bytes)) + ":" +
              std::to_string(volume) + ":" + name;
        // Mutable because it gives its samples away, so it must run at most once.
        bake = [read = std::move(read)](SoundClip& clip) mutable {
            clip.sampleRate = read.sampleRate;
            clip.channels = read.channels;
            clip.samples = std::move(read.samples);
        };
    } else {
        const SynthParams p = ReadSynth(def, ctx);
        // The dump keeps the keys in their written order, so the same parameters in another order
        // make a separate clip. The name is part of the key because the clip carries it.
        key = "synth:" + def.dump() + ":" + name;
        bake = [p](SoundClip& clip) {
            clip.sampleRate = Audio::kSampleRate;
            clip.channels = 1;
            // BakeSynth sizes its output with the same function and rate, so FrameCount answers
            // the same before and after the samples arrive.
            clip.pendingFrames = SynthSampleCount(p, Audio::kSampleRate);
            // Nobody hears the mix (a headless run): the voices only need the length, and the
            // samples wait for a device or a recording (BakePending).
            if (Audio::Audible())
                clip.samples = BakeSynth(p, Audio::kSampleRate);
            else
                Pending().emplace_back(&clip, p);
        };
    }
    auto& cache = Cache();
    // A hit discards the prepared bake step. A WAV file has been read and parsed by this point
    // either way, since its key needs the bytes.
    if (auto it = cache.find(key); it != cache.end()) return std::static_pointer_cast<void>(it->second);
    auto clip = std::make_shared<SoundClip>();
    clip->name = name;
    // This may put the clip's address on the pending list; the cache entry made next keeps that
    // address valid.
    bake(*clip);
    cache.emplace(key, clip);
    return std::static_pointer_cast<void>(clip);
}

// Emptying the list afterwards makes a repeated call do nothing until new clips are waiting.
void BakePending() {
    for (auto& [clip, params] : Pending()) clip->samples = BakeSynth(params, Audio::kSampleRate);
    Pending().clear();
}

void ReadSettings(const Json& json, ReadContext& ctx) {
    ctx.CheckKeys(json, {"volume", "muted"}, "volume (0..1) and muted");
    // Keys left out fall back to full volume and unmuted, so an empty object resets the level's
    // mix instead of keeping the previous one.
    const float volume = Number(json, "volume", 1.0f, 0.0f, 1.0f, "a gain", ctx);
    bool muted = false;
    if (json.contains("muted")) {
        ReadContext::Step step(ctx, "muted");
        FieldTraits<bool>::Read(muted, json["muted"], ctx);
    }
    // A level being checked (a hot reload's candidate) must not change the running one's mix.
    if (ctx.CheckOnly()) return;
    Audio::SetLevelVolume(volume, muted);
}

// Clips still waiting for their samples count too.
size_t CachedCount() { return Cache().size(); }

}  // namespace engine::SoundAssets
