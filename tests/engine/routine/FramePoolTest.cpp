// Routine frames come from the pool: once warmed up, play never calls global operator new.
#include <gtest/gtest.h>

#include <array>

#include "RoutineTestSupport.h"
#include "engine/routine/FramePool.h"
#include "support/AllocationCounter.h"

namespace routine_test {
namespace {

using engine::FramePool;
using engine::Routine;

Routine Instant() { co_return; }
Routine Frames(int count) {
    for (int i = 0; i < count; ++i) co_await engine::NextFrame{};
}
// Every kind of wait, an inner routine and a capturing condition.
Routine Mixed(int frames, const bool* gate) {
    co_await Frames(frames);
    co_await engine::EndOfFrame{};
    co_await engine::Seconds{0.05f};
    engine::Until opened{[gate, frames] { return *gate && frames >= 0; }};
    co_await std::move(opened);
    co_await Instant();
}

// 1,000 routines that finish at once and 100 that live a few frames on every kind of wait.
void Play(FakeOwner& owner, FrameDriver& driver, bool& gate) {
    for (int i = 0; i < 1000; ++i) owner.StartRoutine(Instant());
    gate = false;
    for (int i = 0; i < 100; ++i) owner.StartRoutine(Mixed(i % 7, &gate));
    driver.RunFrames(10);
    gate = true;
    driver.RunFrames(2);
}

TEST(FramePool, SteadyPlayNeverCallsOperatorNew) {
    FrameDriver driver;
    FakeOwner owner;
    bool gate = false;
    Play(owner, driver, gate);  // warm-up: fills the pool and the scheduler's tables
    ASSERT_EQ(owner.RunningRoutineCount(), 0u);
    const FramePool::Stats warm = FramePool::Instance().GetStats();
    const std::size_t before = testing_support::AllocationCount();
    Play(owner, driver, gate);
    Play(owner, driver, gate);
    const std::size_t after = testing_support::AllocationCount();
    const FramePool::Stats played = FramePool::Instance().GetStats();

    EXPECT_EQ(after - before, 0u);
    EXPECT_EQ(owner.RunningRoutineCount(), 0u);
    EXPECT_EQ(played.framesInUse, warm.framesInUse);
    EXPECT_EQ(played.systemAllocations, warm.systemAllocations);
}

Routine BigFrame(int* out) {
    std::array<int, 2048> values{};  // 8 KiB kept across the wait: too big to pool
    values[100] = 7;
    co_await engine::NextFrame{};
    *out = values[100];
}

TEST(FramePool, FramesTooBigToPoolStillWork) {
    const FramePool::Stats before = FramePool::Instance().GetStats();
    int out = 0;
    {
        Routine big = BigFrame(&out);
        EXPECT_EQ(FramePool::Instance().GetStats().framesInUse, before.framesInUse + 1);
        EXPECT_TRUE(big.Advance());
        EXPECT_FALSE(big.Advance());
    }
    EXPECT_EQ(out, 7);
    const FramePool::Stats after = FramePool::Instance().GetStats();
    EXPECT_EQ(after.framesInUse, before.framesInUse);
    EXPECT_EQ(after.systemAllocations, before.systemAllocations + 1);
    EXPECT_EQ(after.bytesReserved, before.bytesReserved);
}

}  // namespace
}  // namespace routine_test
