// Render cost of a scene of N objects at 540 x 960: on the software rasteriser (GLES through
// EGL, the whole frame until drawn) and the frame builder alone (null backend), with draw
// calls, triangles and heap allocations per steady frame.
#include <benchmark/benchmark.h>

#include <sstream>

#include "app/Runner.h"
#include "engine/core/Screen.h"
#include "engine/platform/HeadlessContext.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextLabel.h"
#include "engine/scene/Scene.h"
#include "support/AllocationCounter.h"

using namespace engine;

namespace {

/// The run camera over a track with `count` objects ahead: three meshes, four shared materials,
/// every fourth object with its own recoloured copy, and a few labels.
void Populate(Scene& scene, int count) {
    SceneObject& cam = scene.CreateObject("Camera");
    cam.transform().SetPosition({0, 6, -7});
    cam.transform().SetEulerAngles({30, 0, 0});
    Camera& camera = cam.AddComponent<Camera>();
    camera.fogStart = 60;
    camera.fogEnd = 200;
    scene.CreateObject("Sun").AddComponent<Light>();
    SceneObject& track = scene.CreateObject("Track");
    track.transform().SetPosition({0, 0, 100});
    track.transform().SetLocalScale({7, 1, 220});
    auto& trackRenderer = track.AddComponent<MeshRenderer>();
    trackRenderer.mesh = Mesh::Primitive("plane");
    trackRenderer.materials = {std::make_shared<Material>("track")};

    const char* meshes[] = {"box", "sphere", "cylinder"};
    std::vector<std::shared_ptr<Material>> materials;
    for (Color c : {Color(0.95f, 0.33f, 0.36f, 1), Color(0.3f, 0.62f, 0.98f, 1), Color(1, 0.8f, 0.25f, 1),
                    Color(0.22f, 0.8f, 0.74f, 1)}) {
        materials.push_back(std::make_shared<Material>("m"));
        materials.back()->SetColor(c);
    }
    for (int i = 0; i < count; ++i) {
        SceneObject& o = scene.CreateObject("o");
        // Rows of six across the track, receding into the fog.
        o.transform().SetPosition({float(i % 6) - 2.5f, 0.5f, 3.0f + float(i / 6) * 1.5f});
        o.transform().SetLocalScale(Vec3(0.6f));
        auto& r = o.AddComponent<MeshRenderer>();
        r.mesh = Mesh::Primitive(meshes[i % 3]);
        r.materials = {materials[size_t(i / 3) % materials.size()]};
        if (i % 4 == 0) r.SetFloat("_Flash", 0.2f);
    }
    for (int i = 0; i < 5; ++i) {
        SceneObject& o = scene.CreateObject("label");
        o.transform().SetPosition({0, 2.5f, 8.0f + float(i) * 12});
        // Appended: GCC 12 at -O2 takes `"+" + string` for an overlapping copy (a false -Wrestrict).
        o.AddComponent<TextLabel>().text = std::string("+").append(std::to_string(i * 10));
    }
}

void Report(benchmark::State& state) {
    const render::RenderStats& s = render::LastFrameStats();
    state.counters["drawCalls"] = s.drawCalls;
    state.counters["triangles"] = s.triangles;
    state.counters["objects"] = s.objects;
}

void BM_RenderFrameSoftwareGles(benchmark::State& state) {
    Screen::SetSize(540, 960);
    auto context = platform::HeadlessContext::Create();
    render::UseBackend(render::MakeGlesBackend(render::GlTarget::Offscreen));
    {
        Scene scene;
        Populate(scene, int(state.range(0)));
        for (int i = 0; i < 10; ++i) render::RenderFrame();
        render::CurrentBackend().Finish();
        for (auto _ : state) {
            render::RenderFrame();
            render::CurrentBackend().Finish();
        }
        Report(state);
    }
    render::UseBackend(nullptr);
}
BENCHMARK(BM_RenderFrameSoftwareGles)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_BuildFrameNullBackend(benchmark::State& state) {
    Screen::SetSize(540, 960);
    render::UseBackend(nullptr);
    Scene scene;
    Populate(scene, int(state.range(0)));
    for (int i = 0; i < 10; ++i) render::RenderFrame();
    const uint64_t before = testing_support::AllocationCount();
    for (auto _ : state) render::RenderFrame();
    state.counters["allocs/frame"] =
        benchmark::Counter(double(testing_support::AllocationCount() - before) / double(state.iterations()));
    Report(state);
}
BENCHMARK(BM_BuildFrameNullBackend)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

// The default level drawn at 540 x 960 on the software rasteriser, from a frame of each phase of
// the run on (open stretch and gates, station, end wall, result panel): the run is played
// without drawing up to that frame, then each measured frame is played and drawn to the end.
// LP_NUM_THREADS sets the rasteriser's threads (tools/frame-times.sh times whole drawn runs).
void BM_DrawnDefaultLevel(benchmark::State& state) {
    app::Options options;
    options.headless = true;
    options.seed = 1;
    options.frames = 100000;
    std::ostringstream out, err;
    app::Session session(options, out, err);
    if (!session.Open()) {
        state.SkipWithError("the default level does not open");
        return;
    }
    for (long i = 0; i < state.range(0); ++i) session.Step();
    auto context = platform::HeadlessContext::Create();
    render::UseBackend(render::MakeGlesBackend(render::GlTarget::Offscreen));
    for (int i = 0; i < 5; ++i) session.Step();
    render::CurrentBackend().Finish();
    for (auto _ : state) {
        session.Step();
        render::CurrentBackend().Finish();
    }
    Report(state);
    render::UseBackend(nullptr);
}
BENCHMARK(BM_DrawnDefaultLevel)
    ->ArgName("frame")
    ->Arg(150)
    ->Arg(300)
    ->Arg(730)
    ->Arg(2150)
    ->Arg(2350)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
