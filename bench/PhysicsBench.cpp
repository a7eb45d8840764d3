// A runner-like physics workload, built exactly like its port on a mainstream engine so that the
// two compare: a recycled track of static boxes, trigger gates, bullets flying through them, and
// the casts and overlaps a runner makes every frame. The counts it reports are the acceptance
// check of the query and trigger semantics: a mismatch fails the benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/Scene.h"
#include "support/AllocationCounter.h"

using namespace engine;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTrackLayer = 1, kGateLayer = 2, kBulletLayer = 3;
// The expected counts hold for exactly these frame numbers: az runs on through the warm-up, so the
// measured part starts at 16 and ends at 176.
constexpr int kWarmUpFrames = 60, kMeasuredFrames = 600;
constexpr float kFrame = 1.0f / 30.0f;

struct Counts {
    int64_t recycles = 0, putBacks = 0, enters = 0, rayHits = 0, overlapResults = 0, castHits = 0;
};

/// Counts the bullets that enter its trigger.
class GateCounter : public Component {
public:
    // Points into the benchmark's Counts. It must be set before the first frame, because
    // OnTriggerEnter writes through it without a check.
    int64_t* enters = nullptr;
    void OnTriggerEnter(Collider& other) override {
        // With the layer matrix off, gates can meet more than bullets. The layer test keeps the
        // count to bullets, so both matrix settings share one expected value.
        if (other.gameObject().layer() == kBulletLayer) ++*enters;
    }
};

/// The avatar point, the recycling of the track and the gates, the bullets, and the queries.
class Driver : public Component {
public:
    // Track boxes come first, then gates: OnUpdate tells them apart by comparing the index with
    // trackCount.
    std::vector<Transform*> recycled;  // track boxes and gates
    std::vector<Transform*> bullets;
    size_t trackCount = 0;
    float span = 0;
    Counts* counts = nullptr;
    Clock::duration* queryTime = nullptr;

    void OnUpdate() override {
        az += 8.0f / 30.0f;
        for (size_t i = 0; i < recycled.size(); ++i) {
            Transform& t = *recycled[i];
            Vec3 p = t.localPosition();
            // A piece more than 20 behind the avatar jumps ahead by the whole span. At 8/30 a
            // frame, 600 frames cover 160, and with a box every 0.4 that makes 400 recycles at
            // each scale.
            if (p.z < az - 20.0f) {
                p.z += span;
                t.SetLocalPosition(p);
                if (i < trackCount) ++counts->recycles;
            }
        }
        for (Transform* t : bullets) {
            Vec3 p = t->localPosition();
            p.z += 1.0f;
            // A bullet gains 22/30 on the avatar each frame. After 34 frames the gap is 24.93;
            // after 35 it is 25.67 and the bullet returns to the avatar. A flight thus lasts 35
            // frames, and 20 bullets give roughly 20 * 600 / 35 = 343 put-backs.
            if (p.z > az + 25.0f) {
                p.z = az;
                ++counts->putBacks;
            }
            t->SetLocalPosition(p);
        }

        // The clock spans only the queries, not the moves above. The track mask keeps gates and
        // bullets out of the results.
        const Clock::time_point start = Clock::now();
        const LayerMask track = LayerMask::Of(kTrackLayer);
        for (float x : {-0.9f, 0.9f})
            if (Physics::SphereCast({x, 0.5f, az}, 0.2f, {0, 0, 1}, 10.0f, track)) ++counts->castHits;
        if (Physics::Raycast({0, 3, az + 1.0f}, {0, -1, 0}, 4.0f, track)) ++counts->rayHits;
        for (float ahead : {3.0f, 8.0f})
            counts->overlapResults += int64_t(Physics::OverlapBox({0, 0.5f, az + ahead}, {1, 0.5f, 1}, track, found));
        *queryTime += Clock::now() - start;
    }

private:
    float az = 0;
    std::vector<Collider*> found;
};

struct Scale {
    int track, bullets, gates;
    Counts expected;
};

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void BM_RunnerPhysics(benchmark::State& state) {
    static const Scale scales[] = {
        {100, 20, 10, {400, 345, 962, 464, 2968, 1200}},
        {1000, 200, 100, {400, 3430, 11888, 466, 2999, 1200}},
        {10000, 2000, 1000, {400, 34285, 118863, 466, 2999, 1200}},
    };
    const Scale& scale = scales[state.range(0)];
    const std::string layerNames[] = {"Default", "track", "gate", "bullet"};
    Layers::SetNames(layerNames, 4);
    // What this workload's level would say: only gates and bullets meet (the track answers
    // queries, which choose it by mask). Without it every pair of layers meets, as before.
    const bool matrix = state.range(1) != 0;
    // The matrix belongs to Physics, not to the scene, so it outlasts this run until
    // ResetLayerMatrix at the end; a following run without the matrix relies on that. Starting b
    // at a visits each pair once.
    if (matrix)
        for (int a = 0; a < Layers::kCount; ++a)
            for (int b = a; b < Layers::kCount; ++b)
                Physics::SetLayersMeet(
                    a, b, (a == kGateLayer && b == kBulletLayer) || (a == kBulletLayer && b == kGateLayer));
    Time::Reset();

    Scene scene;
    FrameLoop loop;
    Clock::duration physicsTime{}, queryTime{};
    loop.AddHook(FramePhase::Physics, [&physicsTime] {
        const Clock::time_point start = Clock::now();
        Physics::ReportTriggers();
        physicsTime += Clock::now() - start;
    });

    Counts counts;
    Driver& driver = scene.CreateObject("Driver").AddComponent<Driver>();
    driver.counts = &counts;
    driver.queryTime = &queryTime;
    driver.span = 0.4f * float(scale.track);
    driver.trackCount = size_t(scale.track);
    for (int i = 0; i < scale.track; ++i) {
        SceneObject& o = scene.CreateObject("Track");
        o.SetLayer(kTrackLayer);
        // Boxes stand in rows of three, in a cycle of five rows: row 1 is shifted right, row 3
        // left. Box 4 is the middle of row 1, at x 0.3 and z -20 + 0.4 * 4.5 = -18.2.
        const int group = (i / 3) % 5;
        const float shift = group == 1 ? 0.3f : group == 3 ? -0.3f : 0.0f;
        o.transform().SetLocalPosition({2.0f * float(i % 3 - 1) + shift, 0.5f, -20.0f + 0.4f * (float(i) + 0.5f)});
        o.AddComponent<BoxCollider>();
        driver.recycled.push_back(&o.transform());
    }
    for (int j = 0; j < scale.gates; ++j) {
        SceneObject& o = scene.CreateObject("Gate");
        o.SetLayer(kGateLayer);
        o.transform().SetLocalPosition(
            {0, 1, -20.0f + (driver.span / float(scale.gates)) * (float(j) + 0.5f) + 1.0f / 30.0f});
        auto& box = o.AddComponent<BoxCollider>();
        box.size = {3, 2, 0.2f};
        box.isTrigger = true;
        o.AddComponent<GateCounter>().enters = &counts.enters;
        driver.recycled.push_back(&o.transform());
    }
    for (int k = 0; k < scale.bullets; ++k) {
        SceneObject& o = scene.CreateObject("Bullet");
        o.SetLayer(kBulletLayer);
        // The remainder by 35 spreads the bullets over the 35 frames of a flight: bullet 34 starts
        // at 24.93, just short of being put back. The put-backs then come a few per frame instead
        // of in one burst.
        o.transform().SetLocalPosition(
            {-1.0f + 0.5f * float(k % 5), 0.6f + 0.4f * float(k % 3), float(k % 35) * (22.0f / 30.0f)});
        auto& sphere = o.AddComponent<SphereCollider>();
        sphere.radius = 0.1f;
        sphere.isTrigger = true;
        driver.bullets.push_back(&o.transform());
    }

    // The first frame sees the whole track join; the tree the queries search is as deep as it is
    // left then.
    loop.RunFrame(kFrame);
    const size_t treeDepthAfterLoad = Physics::GetStats().queryTreeDepth;
    for (int f = 1; f < kWarmUpFrames; ++f) loop.RunFrame(kFrame);
    // Cleared in place, because the Driver and the gates keep pointers to these variables.
    counts = {};
    physicsTime = queryTime = {};
    std::vector<double> frameMs;
    // Reserved before the allocation count is read, so that push_back in the timed loop adds
    // nothing to allocs/frame.
    frameMs.reserve(kMeasuredFrames);
    const uint64_t allocationsBefore = testing_support::AllocationCount();
    const uint64_t bulletBlocksBefore = Physics::GetStats().bulletHeapBlocks;

    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        loop.RunFrame(kFrame);
        const std::chrono::duration<double> took = Clock::now() - start;
        state.SetIterationTime(took.count());
        frameMs.push_back(took.count() * 1e3);
    }

    const double frames = double(frameMs.size());
    const Physics::Stats stats = Physics::GetStats();
    state.counters["allocs/frame"] = double(testing_support::AllocationCount() - allocationsBefore) / frames;
    state.counters["bulletBlocks/frame"] = double(stats.bulletHeapBlocks - bulletBlocksBefore) / frames;
    state.counters["median_ms"] = Percentile(frameMs, 0.5);
    state.counters["p90_ms"] = Percentile(frameMs, 0.9);
    // ReportTriggers plus the Driver's queries; queries_ms is a part of this figure, not an
    // addition to it.
    state.counters["physics_ms"] = std::chrono::duration<double, std::milli>(physicsTime + queryTime).count() / frames;
    state.counters["queries_ms"] = std::chrono::duration<double, std::milli>(queryTime).count() / frames;
    state.counters["candidatePairs"] = double(stats.candidatePairs);
    state.counters["touchingPairs"] = double(stats.touchingPairs);
    state.counters["treeDepthAfterLoad"] = double(treeDepthAfterLoad);
    state.counters["treeDepth"] = double(stats.queryTreeDepth);

    const std::pair<const char*, std::pair<int64_t, int64_t>> checks[] = {
        {"recycles", {counts.recycles, scale.expected.recycles}},
        {"putBacks", {counts.putBacks, scale.expected.putBacks}},
        {"enters", {counts.enters, scale.expected.enters}},
        {"rayHits", {counts.rayHits, scale.expected.rayHits}},
        {"overlapResults", {counts.overlapResults, scale.expected.overlapResults}},
        {"castHits", {counts.castHits, scale.expected.castHits}},
    };
    std::string mismatches;
    for (const auto& [name, values] : checks) {
        state.counters[name] = double(values.first);
        if (values.first != values.second)
            mismatches += std::string(mismatches.empty() ? "" : ", ") + name + " " + std::to_string(values.first) +
                          " (expected " + std::to_string(values.second) + ")";
    }
    const Clock::time_point clearStart = Clock::now();
    scene.Clear();
    Physics::ResetLayerMatrix();
    state.counters["clear_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - clearStart).count();
    // Comes last, once the scene is cleared and the matrix reset, so that a mismatch does not cut
    // the cleanup short.
    if (!mismatches.empty()) state.SkipWithError(("counts differ from the reference port: " + mismatches).c_str());
}
// Six runs: three scales, each with and without the matrix. The iteration count must be fixed,
// because totals over a number of frames chosen by the library would not match the expected
// counts.
BENCHMARK(BM_RunnerPhysics)
    ->ArgNames({"scale", "matrix"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Iterations(kMeasuredFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
