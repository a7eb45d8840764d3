// Steady play of the default level allocates nothing per frame. Two kinds of allocation are
// not per-frame work and are left out: frames that create objects (a pool growing to a new
// peak, the track cloning what it places), and a buffer or pool list that grows to a new
// high-water mark or a renderer that makes its own material copy on first use, which happens
// once per object or doubling. What is left, an allocation that comes back frame after frame
// (a string built each frame, a vector made per hit), makes the test fail with its call stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/DefaultLevel.h"
#include "app/Modules.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/level/Level.h"
#include "engine/level/LevelManager.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/Scene.h"
#include "support/AllocationCounter.h"

using namespace engine;

TEST(SteadyPlay, NoAllocationRecursFrameAfterFrameInTheDefaultLevel) {
    app::RegisterAllComponents();
    Time::Reset();
    Input::Reset();
    Random::Seed(7);
    Log::SetQuiet(true);
    Scene scene;
    FrameLoop loop;
    app::InstallModules(loop);
    const LevelSource source = LevelSource::Embedded("default level", embedded::defaultLevel);
    LevelManager::SetStartLevel(source);
    Level::Load(source, scene);
    Time::MarkLevelLoaded();
    constexpr float kDt = 1.0f / 30.0f;
    // Past the practice targets' first hits, which clone effects and copy materials.
    for (int i = 0; i < 400; ++i) loop.RunFrame(kDt);

    constexpr int kFrames = 900;
    // A call site that allocates in more frames than this is per-frame (or per-shot) work:
    // growth to a high-water mark doubles, a first-use copy happens once per object.
    constexpr int kMostFramesPerSite = kFrames / 20;
    std::vector<std::pair<uint64_t, int>> siteFrames;  // (site, frame), one entry per frame
    siteFrames.reserve(size_t(kFrames) * 64);
    testing_support::RecordAllocationSites(true);
    for (int frame = 0; frame < kFrames; ++frame) {
        const uint64_t created = scene.CreatedCount();
        loop.RunFrame(kDt);
        size_t count = 0;
        const uint64_t* sites = testing_support::TakeAllocationSites(count);
        if (scene.CreatedCount() != created) continue;
        for (size_t i = 0; i < count && siteFrames.size() < siteFrames.capacity(); ++i) {
            const std::pair<uint64_t, int> entry(sites[i], frame);
            if (std::find(siteFrames.end() - std::min<ptrdiff_t>(ptrdiff_t(i), ptrdiff_t(siteFrames.size())),
                          siteFrames.end(), entry) == siteFrames.end())
                siteFrames.push_back(entry);
        }
    }
    testing_support::RecordAllocationSites(false);

    std::sort(siteFrames.begin(), siteFrames.end());
    for (size_t i = 0; i < siteFrames.size();) {
        size_t j = i;
        while (j < siteFrames.size() && siteFrames[j].first == siteFrames[i].first) ++j;
        const int frames = int(j - i);
        EXPECT_LE(frames, kMostFramesPerSite)
            << "allocates in " << frames << " of " << kFrames << " steady frames, first in frame "
            << 400 + siteFrames[i].second << ":" << testing_support::DescribeAllocationSite(siteFrames[i].first);
        i = j;
    }
    RoutineScheduler::Current().Clear();
    Log::SetQuiet(false);
}

// The mixer runs in the audio device's callback, where an allocation may block on a lock the
// game thread holds: playing, stealing, stopping and limiting must all work in place.
TEST(SteadyPlay, TheMixerAllocatesNothingAsItPlaysStealsAndStops) {
    SoundClip clip;
    clip.samples.assign(4800, 0.8f);
    SoundClip stereo;
    stereo.channels = 2;
    stereo.sampleRate = 44100;
    stereo.samples.assign(9600, -0.8f);
    Mixer mixer;
    std::vector<float> out(2 * 512);
    const size_t before = testing_support::AllocationCount();
    for (int block = 0; block < 400; ++block) {
        for (int k = 0; k < 3; ++k) {
            PlayRequest r;
            r.clip = (block + k) % 2 ? &clip : &stereo;
            r.pitch = 0.5f + 0.1f * float(k);
            r.pan = float(k) - 1.0f;
            r.priority = 100 + block % 7;
            r.id = uint32_t(block * 3 + k + 1);
            mixer.Play(r);
        }
        if (block % 5 == 0) mixer.Stop(uint32_t(block));
        if (block % 97 == 0) mixer.StopAll();
        mixer.Render(out.data(), 512);
    }
    EXPECT_EQ(testing_support::AllocationCount(), before);
}
