// Steady frames of animators, particle effects and the interface pass: cost per frame and heap
// allocations per frame (the target is 0).
#include <benchmark/benchmark.h>

#include <string>

#include "app/Modules.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/level/Level.h"
#include "engine/reflect/Description.h"
#include "engine/render/RenderQueue.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UI.h"
#include "support/AllocationCounter.h"

using namespace engine;

namespace {

// What a gun does with its animator: fires now and then, and counts the releases its events call.
class Trigger : public Component {
public:
    int every = 15;
    int released = 0;
    void OnUpdate() override {
        // With the default of 15 the trigger is set on frames 15, 30, 45 and so on, every half
        // second at the benchmarks' step of 1/30 s. The remainder means every must not be 0.
        if (Time::FrameCount() % uint64_t(every) == 0) gameObject().GetComponent<Animator>()->SetTrigger("Shoot");
    }
    void Release() { ++released; }
    // Level text refers to these strings: the Shoot state's event in kLevel names "Release", so
    // renaming one side means renaming the other.
    static void Describe(Description<Trigger>& d) {
        d.Field("every", &Trigger::every);
        d.Operation("Release", &Trigger::Release);
    }
};

// What the HUD's buttons would call.
class Sink : public Component {
public:
    void Pressed() {}
    static void Describe(Description<Sink>& d) { d.Operation("Pressed", &Sink::Pressed); }
};

// The benchmarks look up "Gun", "Sparks", "Guns" and "Effects" by name, and the track paths
// "Barrel" and "Hand" match the gun's children, so these names change together. The atEnd
// transitions make a gun cycle between Idle and Shoot even when no trigger is set. For the sparks,
// a rate of 60 times the longest life of 0.6 gives 36, and the burst of 10 brings it to 46, under
// maxParticles 64.
const char* kLevel = R"({
  "format": "runner-level/1",
  "templates": [
    { "name": "Gun",
      "components": [
        { "type": "Trigger" },
        { "type": "Animator", "graph": {
            "triggers": ["Shoot"],
            "states": [
              { "name": "Idle", "length": 0.3 },
              { "name": "Shoot", "length": 0.2,
                "events": [{ "time": 0.5, "operation": "Release" }],
                "tracks": [
                  { "path": "Barrel", "property": "position", "keys": [[0, [0, 0, 1]], [0.3, [0, 0, 0.8]], [1, [0, 0, 1]]] },
                  { "path": "Barrel", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 0, 90]]] },
                  { "path": "Hand", "property": "scale", "keys": [[0, [1, 1, 1]], [0.5, [1.2, 1.2, 1.2]], [1, [1, 1, 1]]] }] }
            ],
            "transitions": [
              { "trigger": "Shoot", "to": "Shoot" },
              { "from": "Idle", "atEnd": true, "to": "Shoot" },
              { "from": "Shoot", "atEnd": true, "to": "Idle" }
            ] } }
      ],
      "children": [{ "name": "Barrel" }, { "name": "Hand" }] },
    { "name": "Sparks",
      "components": [{ "type": "ParticleEffect", "looping": true, "duration": 1, "rateOverTime": 60,
                       "bursts": [{ "time": 0, "count": 10 }], "startLifetime": [0.3, 0.6],
                       "startSpeed": [1, 3], "gravity": 4, "shape": "Sphere", "maxParticles": 64,
                       "sizeOverLifetime": [[0, 1, 0, 0], [1, 0, 0, 0]], "blend": "Additive" }] }
  ],
  "scene": [{ "name": "Guns" }, { "name": "Effects" }]
})";

// A HUD of rows: panel, icon, label and button in each, under a scaled canvas with a group.
std::string HudLevel(int rows) {
    std::string children;
    for (int i = 0; i < rows; ++i) {
        // The comma goes before each row but the first, because JSON allows none after the last
        // element.
        if (i) children += ",";
        // Rows hang from the top edge (both anchors at y 1), so the offsets are negative: row 0 at
        // -60, row 1 at -130, row 19 at -1390. The step of 70 leaves 10 between rows 60 high.
        const std::string y = std::to_string(-60 - 70 * i);
        children += R"({ "name": "Row)" + std::to_string(i) + R"(", "components": [
            { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "anchoredPosition": [0, )" +
                    y +
                    R"(], "sizeDelta": [-40, 60] },
            { "type": "Image", "color": [0, 0, 0, 0.4] }],
          "children": [
            { "name": "Icon", "components": [{ "type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5],
                "anchoredPosition": [40, 0], "sizeDelta": [48, 48] }, { "type": "Image" }] },
            { "name": "Text", "components": [{ "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                "sizeDelta": [0, 0] }, { "type": "TextLabel", "text": "Row" }] },
            { "name": "Go", "components": [{ "type": "RectTransform", "anchorMin": [1, 0.5], "anchorMax": [1, 0.5],
                "anchoredPosition": [-60, 0], "sizeDelta": [100, 48] }, { "type": "Image" },
                { "type": "Button", "onClick": { "target": { "ref": "/HUD" }, "operation": "Pressed" } }] }
          ] })";
    }
    return R"({ "format": "runner-level/1", "scene": [{ "name": "HUD",
        "components": [{ "type": "Sink" }, { "type": "Canvas" }, { "type": "CanvasScaler", "referenceResolution": [1080, 1920] },
                       { "type": "CanvasGroup", "alpha": 0.9 }],
        "children": [)" +
           children + "] }] }";
}

// Has to run before Level::Load, whose text names these component types. The library may call a
// benchmark function several times, so this also runs repeatedly in one process.
void Register() {
    app::RegisterAllComponents();
    RegisterComponent<Trigger>("Trigger");
    RegisterComponent<Sink>("Sink");
}

// Full frames (every module's hooks, the renderer without a drawing backend) of `guns` animated
// guns and `guns / 4` looping spark effects.
void BM_AnimatorsAndParticlesFrame(benchmark::State& state) {
    Register();
    Time::Reset();
    Random::Seed(7);
    Scene scene;
    FrameLoop loop;
    app::InstallModules(loop);
    Level::Load(LevelSource::Embedded("anim bench", kLevel), scene);
    const int guns = int(state.range(0));
    for (int i = 0; i < guns; ++i) {
        SceneObject& g = Scene::Clone(*scene.FindTemplate("Gun"), &scene.Find("Guns")->transform());
        // Periods run from 10 to 29 frames (gun 0 gets 10, gun 19 gets 29, gun 20 gets 10 again),
        // which spreads the shots over the frames instead of bunching them on the same ones.
        g.GetComponent<Trigger>()->every = 10 + i % 20;
        g.transform().SetLocalPosition(Vec3(float(i % 10), 0.0f, float(i / 10)));
    }
    for (int i = 0; i < guns / 4; ++i) Scene::Clone(*scene.FindTemplate("Sparks"), &scene.Find("Effects")->transform());
    // Let pools, queues and frame buffers reach their steady size.
    for (int i = 0; i < 120; ++i) loop.RunFrame(1.0f / 30.0f);
    const uint64_t before = testing_support::AllocationCount();
    for (auto _ : state) loop.RunFrame(1.0f / 30.0f);
    state.counters["allocs/frame"] =
        benchmark::Counter(double(testing_support::AllocationCount() - before) / double(state.iterations()));
    // A snapshot after the last timed frame. The children of Effects are all clones of Sparks, so
    // GetComponent finds an effect on each.
    int particles = 0;
    const Transform& effects = scene.Find("Effects")->transform();
    for (int i = 0; i < effects.childCount(); ++i)
        particles += effects.GetChild(i).gameObject().GetComponent<ParticleEffect>()->ParticleCount();
    state.counters["particles"] = particles;
    // The scheduler is not owned by this scene. It is emptied while the scene's objects still
    // exist, so no routine is left over for the next benchmark.
    RoutineScheduler::Current().Clear();
}
BENCHMARK(BM_AnimatorsAndParticlesFrame)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The animation work alone: animators advance, effects simulate and submit their billboards.
void BM_AnimationPhaseOnly(benchmark::State& state) {
    Register();
    Time::Reset();
    Random::Seed(7);
    Scene scene;
    Level::Load(LevelSource::Embedded("anim bench", kLevel), scene);
    // No FrameLoop runs here, so Trigger::OnUpdate is not called and the guns keep shooting
    // through the atEnd transitions alone. The 1000 guns and 250 effects equal those of the
    // full-frame benchmark at argument 1000, so the two can be compared.
    for (int i = 0; i < 1000; ++i) Scene::Clone(*scene.FindTemplate("Gun"), &scene.Find("Guns")->transform());
    for (int i = 0; i < 250; ++i) Scene::Clone(*scene.FindTemplate("Sparks"), &scene.Find("Effects")->transform());
    // Simulation comes before submission so that the billboards show the new state. Nothing here
    // draws the queue, so Clear empties it; otherwise each frame's submissions would pile up on
    // the last.
    auto frame = [] {
        Animator::AdvanceAll(1.0f / 30.0f);
        ParticleEffect::SimulateAll(1.0f / 30.0f);
        ParticleEffect::SubmitAll();
        RenderQueue::Clear();
    };
    for (int i = 0; i < 120; ++i) frame();
    const uint64_t before = testing_support::AllocationCount();
    for (auto _ : state) frame();
    state.counters["allocs/frame"] =
        benchmark::Counter(double(testing_support::AllocationCount() - before) / double(state.iterations()));
    RoutineScheduler::Current().Clear();
}
BENCHMARK(BM_AnimationPhaseOnly)->Unit(benchmark::kMicrosecond);

// The interface's two passes of a frame (layout and pointer, then layout and drawing) for a HUD
// of 20 rows, 81 elements.
void BM_CanvasLayoutAndDraw(benchmark::State& state) {
    Register();
    Time::Reset();
    Scene scene;
    Level::Load(LevelSource::Embedded("hud bench", HudLevel(20)), scene);
    auto frame = [] {
        UI::BeginFrame();
        UI::Draw();
        RenderQueue::Clear();
    };
    // These frames run before the count is taken, so what loading and the first layouts allocate
    // stays out of allocs/frame.
    for (int i = 0; i < 10; ++i) frame();
    const uint64_t before = testing_support::AllocationCount();
    for (auto _ : state) frame();
    state.counters["allocs/frame"] =
        benchmark::Counter(double(testing_support::AllocationCount() - before) / double(state.iterations()));
    RoutineScheduler::Current().Clear();
}
BENCHMARK(BM_CanvasLayoutAndDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
