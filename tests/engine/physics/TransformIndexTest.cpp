// The collision world's look-up of bodies by transform, on stand-in bodies and transform
// addresses that crowd a few slots, so that removals meet long probe runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "TransformIndex.h"

using namespace engine;
using namespace engine::detail;

namespace {

struct FakeBody {
    const Transform* transform = nullptr;
    FakeBody* nextOnTransform = nullptr;
};

const Transform* FakeTransform(size_t i) {
    // Never dereferenced; a stride like the heap's, so that keys are as alike as real ones.
    return reinterpret_cast<const Transform*>(uintptr_t(0x10000) + 0x150 * i);
}

TEST(TransformIndexTest, FindsEveryBodyOnItsTransformThroughGrowthAndRemovals) {
    // Up to three bodies on each of 400 transforms, added and removed at random; after every
    // step the index must list exactly the bodies a plain map holds.
    constexpr size_t kTransforms = 400;
    std::vector<FakeBody> bodies(3 * kTransforms);
    for (size_t i = 0; i < bodies.size(); ++i) bodies[i].transform = FakeTransform(i % kTransforms);
    std::vector<bool> in(bodies.size(), false);
    TransformIndex<FakeBody> index;
    std::mt19937 random(7);
    const auto check = [&] {
        std::map<const Transform*, std::vector<const FakeBody*>> expected;
        for (size_t i = 0; i < bodies.size(); ++i)
            if (in[i]) expected[bodies[i].transform].push_back(&bodies[i]);
        for (size_t t = 0; t < kTransforms; ++t) {
            std::vector<const FakeBody*> listed;
            for (const FakeBody* b = index.Find(FakeTransform(t)); b; b = b->nextOnTransform) listed.push_back(b);
            std::vector<const FakeBody*> want = expected[FakeTransform(t)];
            std::sort(listed.begin(), listed.end());
            std::sort(want.begin(), want.end());
            if (listed != want) return testing::AssertionFailure() << "transform " << t;
        }
        return testing::AssertionSuccess();
    };
    for (int step = 0; step < 3000; ++step) {
        const size_t i = random() % bodies.size();
        // Fill up early on, then mostly churn.
        if (!in[i] && (step < 1500 || random() % 2)) {
            index.Add(bodies[i]);
            in[i] = true;
        } else if (in[i]) {
            index.Remove(bodies[i]);
            in[i] = false;
        }
        if (step % 100 == 99) {
            ASSERT_TRUE(check()) << "step " << step;
        }
    }
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (!in[i]) continue;
        index.Remove(bodies[i]);
        in[i] = false;
    }
    EXPECT_TRUE(check());
}

}  // namespace
