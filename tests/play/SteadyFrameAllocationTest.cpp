// Quiet frames of the default level allocate nothing. A frame is quiet when it creates no
// object (no pool grows to a new peak, the track clones nothing, no level is loaded): taking an
// object from a pool and putting it back is quiet too. The run is the runner's own, headless and
// seeded, from its first frames through the end wall and the success panel's idle frames. Any
// allocation in a quiet frame fails the test with its call stack and the frames it came back in.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "app/Runner.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/Scene.h"
#include "support/AllocationCounter.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {
struct Site {
    uint64_t site;
    int firstFrame;
    int frames;
};

// Plays the seed's run and returns every site that allocated in a quiet frame.
std::vector<Site> QuietAllocations(int seed, int warmFrames, int& quietFrames) {
    Log::SetQuiet(true);
    std::ostringstream out, err;
    app::Session session(app::ParseCommandLine({"--headless", "--seed", std::to_string(seed), "--seconds", "75"}), out,
                         err);
    std::vector<Site> found;
    quietFrames = 0;
    if (!session.Open()) {
        ADD_FAILURE() << err.str();
        return found;
    }
    for (int frame = 1; frame <= warmFrames; ++frame) session.Step();
    testing_support::RecordAllocationSites(true);
    std::vector<uint64_t> seenThisFrame;
    seenThisFrame.reserve(4096);
    found.reserve(1024);
    for (int frame = warmFrames + 1;; ++frame) {
        const uint64_t created = session.scene().CreatedCount();
        const bool more = session.Step();
        size_t count = 0;
        const uint64_t* sites = testing_support::TakeAllocationSites(count);
        if (!more) break;
        if (session.scene().CreatedCount() != created) continue;
        ++quietFrames;
        seenThisFrame.clear();
        for (size_t i = 0; i < count; ++i) {
            if (std::find(seenThisFrame.begin(), seenThisFrame.end(), sites[i]) != seenThisFrame.end()) continue;
            seenThisFrame.push_back(sites[i]);
            auto known = std::find_if(found.begin(), found.end(), [&](const Site& s) { return s.site == sites[i]; });
            if (known != found.end())
                ++known->frames;
            else if (found.size() < found.capacity())
                found.push_back({sites[i], frame, 1});
        }
    }
    testing_support::RecordAllocationSites(false);
    EXPECT_EQ(session.Close(), 0) << err.str();
    RoutineScheduler::Current().Clear();
    Log::SetQuiet(false);
    return found;
}

/// The call stack of every allocation `work` makes, one after the other; empty when it makes none.
template <class Work>
std::string AllocationsIn(Work&& work) {
    testing_support::RecordAllocationSites(true);
    const size_t before = testing_support::AllocationCount();
    work();
    const size_t made = testing_support::AllocationCount() - before;
    testing_support::RecordAllocationSites(false);
    size_t count = 0;
    const uint64_t* sites = testing_support::TakeAllocationSites(count);
    if (made == 0) return "";
    std::string text = std::to_string(made) + " allocations:";
    for (size_t i = 0; i < count; ++i) (text += "\n  at") += testing_support::DescribeAllocationSite(sites[i]);
    return text;
}
}  // namespace

TEST(SteadyPlay, QuietFramesOfTheDefaultLevelAllocateNothing) {
    for (int seed : {1, 2, 3}) {
        int quietFrames = 0;
        for (const Site& s : QuietAllocations(seed, 1, quietFrames))
            ADD_FAILURE() << "seed " << seed << ": allocates in " << s.frames << " quiet frames, first in frame "
                          << s.firstFrame << ":" << testing_support::DescribeAllocationSite(s.site);
        // Most of the run is quiet: a test that counted no frame would prove nothing.
        EXPECT_GT(quietFrames, 1800) << "seed " << seed;
    }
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

// What the default level's runs met only on some seeds, in a world small enough to follow: a few
// colliders that jump out of the still tree and settle back, so that the young tree is rebuilt
// while it holds only a handful of leaves, and a trigger that comes to overlap every box at
// once, a peak of pairs the world has never had.
class SteadyCollision : public testing_support::SceneFixture {
protected:
    void Frame() {
        Step();
        // Trees are rebuilt before a query, as the avatar's and bullets' casts do every frame.
        (void)Physics::Raycast({0, 0, -5}, {0, 0, 1}, 300.0f);
    }
    SceneObject& Box(const std::string& name, Vec3 position, Vec3 size, bool trigger) {
        SceneObject& o = Make(name);
        o.transform().SetLocalPosition(position);
        auto& box = o.AddComponent<BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        return o;
    }
};

TEST_F(SteadyCollision, CollidersJumpingAndSettlingAndAPeakOfPairsAllocateNothing) {
    std::vector<SceneObject*> boxes;
    for (int i = 0; i < 100; ++i) boxes.push_back(&Box("box", {0, 0, 2.0f * float(i)}, Vec3(1.0f), false));
    SceneObject& sweep = Box("sweep", {50, 0, 100}, {1, 1, 250}, true);
    for (int i = 0; i < 10; ++i) Frame();  // all settle and merge into the still tree

    const std::string made = AllocationsIn([&] {
        for (int round = 0; round < 8; ++round) {
            // Six jump out of the tree; then two of them jump again, leaving four in the
            // young tree that the six settle back into.
            for (int i = 0; i < 6; ++i)
                boxes[size_t(10 * round + i)]->transform().SetLocalPosition({0, 0.5f, float(i)});
            for (int i = 0; i < 6; ++i) Frame();
            for (int i = 0; i < 2; ++i)
                boxes[size_t(10 * round + i)]->transform().SetLocalPosition({0, 1.0f, float(i)});
            for (int i = 0; i < 6; ++i) Frame();
        }
        sweep.transform().SetLocalPosition({0, 0, 100});
        for (int i = 0; i < 3; ++i) Frame();
    });
    EXPECT_TRUE(made.empty()) << made;
    EXPECT_EQ(Physics::GetStats().touchingPairs, 100u);
}

// The log keeps its last 1000 lines: once full, a line no longer than those before it must go
// into a slot in place, not allocate a string or move the other 999.
TEST(SteadyPlay, AFullLogTakesLinesWithoutAllocating) {
    Log::SetQuiet(true);
    Log::Clear();
    const std::string longest(120, 'x');
    for (int i = 0; i < 1000; ++i) Log::Error(longest);
    const std::string_view texts[] = {"collider skipped", std::string_view(longest), "a", ""};
    const size_t before = testing_support::AllocationCount();
    for (int i = 0; i < 5000; ++i) (i % 2 ? Log::Info : Log::Error)(texts[i % 4]);
    EXPECT_EQ(testing_support::AllocationCount(), before);
    EXPECT_EQ(Log::Lines().back().text, "");
    EXPECT_EQ(Log::Lines().size(), 1000u);
    Log::Clear();
    Log::SetQuiet(false);
}
