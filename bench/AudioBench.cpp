// Sound: the mixer's cost with every voice busy, as a share of one core's time per second of
// sound, and the cost of baking the default level's sounds at load.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "app/DefaultLevel.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/SoundAssets.h"
#include "engine/audio/Synth.h"
#include "engine/reflect/ReadContext.h"

using namespace engine;

namespace {
constexpr int kBlock = 512;

void BM_Mix32Voices(benchmark::State& state) {
    SoundClip mono;
    mono.samples.resize(48000);
    for (size_t i = 0; i < mono.samples.size(); ++i) mono.samples[i] = float(i % 100) / 100.0f - 0.5f;
    SoundClip stereo;
    stereo.channels = 2;
    stereo.sampleRate = 44100;
    stereo.samples.assign(88200, 0.25f);
    Mixer mixer;
    std::vector<float> out(2 * kBlock);
    uint32_t id = 0;
    for (auto _ : state) {
        // Keep every voice busy, at pitches that make each one resample.
        for (int n = mixer.PlayingVoices(); n < Mixer::kVoices; ++n) {
            PlayRequest r;
            r.clip = id % 2 ? &mono : &stereo;
            r.pitch = 0.75f + 0.01f * float(id % 50);
            r.pan = float(id % 5) * 0.5f - 1.0f;
            r.gain = 0.1f;
            r.id = ++id;
            mixer.Play(r);
        }
        mixer.Render(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    // CPU seconds per second of sound: the share of one core the mixer takes at 48 kHz.
    state.counters["coreShare"] = benchmark::Counter(double(state.iterations()) * kBlock / 48000.0,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices"] = mixer.PlayingVoices();
}
BENCHMARK(BM_Mix32Voices);

/// Reads nothing but synthesizer parameters: no references or assets to resolve.
class ParamsOnly final : public ReadContext {
public:
    ParamsOnly() { file_ = "default level"; }
    void RequestObject(std::string, std::function<std::string(SceneObject&)>) override {}
    const Curve* FindCurve(std::string_view) const override { return nullptr; }
    std::shared_ptr<void> FindAsset(std::string_view, std::string_view) override { return nullptr; }
};

void BM_BakeDefaultLevelSounds(benchmark::State& state) {
    const nlohmann::ordered_json level =
        nlohmann::ordered_json::parse(embedded::defaultLevel, nullptr, true, /*ignore_comments=*/true);
    ParamsOnly ctx;
    std::vector<SynthParams> params;
    for (const auto& [name, def] : level["assets"]["sounds"].items())
        params.push_back(SoundAssets::ReadSynth(def, ctx));
    size_t samples = 0;
    for (auto _ : state) {
        samples = 0;
        for (const SynthParams& p : params) samples += BakeSynth(p, 48000).size();
        benchmark::DoNotOptimize(samples);
    }
    state.counters["sounds"] = double(params.size());
    state.counters["seconds"] = double(samples) / 48000.0;
}
BENCHMARK(BM_BakeDefaultLevelSounds)->Unit(benchmark::kMillisecond);
}  // namespace
