// Inner routines: started inside the wait, finished into the same phase, any depth on a flat stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RoutineTestSupport.h"
#include "engine/routine/FramePool.h"

namespace routine_test {
namespace {

using engine::Routine;

Routine MarkAroundNextFrame(Trace* trace) {
    trace->Mark("inner begins");
    co_await engine::NextFrame{};
    trace->Mark("inner ends");
}

Routine AwaitInner(Trace* trace) {
    trace->Mark("outer begins");
    co_await MarkAroundNextFrame(trace);
    trace->Mark("outer goes on");
}

TEST(NestedRoutine, InnerStartsInsideTheWaitAndOuterGoesOnInTheSamePhase) {
    FrameDriver driver;
    Trace trace(driver);
    FakeOwner owner;
    driver.Begin();
    owner.StartRoutine(AwaitInner(&trace));
    trace.Mark("StartRoutine returned");
    driver.FrameWaits();
    driver.EndOfFrame();
    driver.RunFrames(2);
    EXPECT_EQ(trace.marks(), (std::vector<std::string>{"outer begins@1:U", "inner begins@1:U",
                                                       "StartRoutine returned@1:U", "inner ends@2:FW",
                                                       "outer goes on@2:FW"}));
    EXPECT_EQ(owner.RunningRoutineCount(), 0u);
}

bool FromFrameEight() { return engine::RoutineScheduler::Current().Frame() >= 8; }

Routine Flat(Trace* trace) {
    co_await engine::NextFrame{};
    trace->Mark("1");
    co_await engine::EndOfFrame{};
    trace->Mark("2");
    co_await engine::Seconds{0.1f};
    trace->Mark("3");
    engine::Until eight{&FromFrameEight};
    co_await std::move(eight);
    trace->Mark("4");
    co_await engine::EndOfFrame{};
    co_await engine::NextFrame{};
    trace->Mark("5");
}

Routine Nothing() { co_return; }
Routine NextFrameInner() { co_await engine::NextFrame{}; }
Routine EndOfFrameInner() { co_await engine::EndOfFrame{}; }
Routine SecondsInner(float seconds) {
    co_await Nothing();
    co_await engine::Seconds{seconds};
    co_await Nothing();
}
Routine UntilInner() {
    engine::Until eight{&FromFrameEight};
    co_await std::move(eight);
}
Routine TwoLevelsDown(Routine (*inner)()) { co_await inner(); }
Routine EndThenNext() {
    co_await EndOfFrameInner();
    co_await NextFrameInner();
}

// Flat's waits, each moved into inner routines of different shapes.
Routine Split(Trace* trace) {
    co_await NextFrameInner();
    trace->Mark("1");
    co_await EndOfFrameInner();
    trace->Mark("2");
    co_await SecondsInner(0.1f);
    trace->Mark("3");
    co_await TwoLevelsDown(&UntilInner);
    trace->Mark("4");
    co_await TwoLevelsDown(&EndThenNext);
    trace->Mark("5");
}

TEST(NestedRoutine, SplittingIntoInnerRoutinesNeverShiftsTiming) {
    FrameDriver driver;
    Trace flat(driver), split(driver);
    FakeOwner owner;
    driver.RunFrames(12, [&](uint64_t frame, Phase phase) {
        if (frame != 1 || phase != Phase::Update) return;
        owner.StartRoutine(Flat(&flat));
        owner.StartRoutine(Split(&split));
    });
    ASSERT_EQ(flat.marks(), (std::vector<std::string>{"1@2:FW", "2@2:EOF", "3@5:FW", "4@8:FW", "5@9:FW"}));
    EXPECT_EQ(split.marks(), flat.marks());
}

Routine Nest(int depth, int* unwound) {
    if (depth > 0) {
        co_await Nest(depth - 1, unwound);
    } else {
        co_await engine::NextFrame{};
    }
    ++*unwound;
}

Routine NestHolding(int depth, Tracker tracker) {
    if (depth > 0) {
        Routine inner = NestHolding(depth - 1, Tracker(std::move(tracker)));
        co_await std::move(inner);
    } else {
        co_await engine::NextFrame{};
    }
}

Routine CountOnce(int* count) {
    ++*count;
    co_return;
}

Routine ManyInstantInners(int n, int* count) {
    for (int i = 0; i < n; ++i) co_await CountOnce(count);
}

TEST(NestedRoutine, TenThousandDeepOrInstantInnerRoutinesUseAFlatStack) {
    constexpr int kDepth = 10'000;
    FrameDriver driver;
    FakeOwner owner;
    driver.Begin();

    int unwound = 0;
    EXPECT_TRUE(owner.StartRoutine(Nest(kDepth, &unwound)));
    driver.FrameWaits();
    EXPECT_EQ(unwound, 0);
    driver.EndOfFrame();
    driver.RunFrame();
    EXPECT_EQ(unwound, kDepth + 1) << "the whole chain finishes in the phase its innermost wait ends";
    EXPECT_EQ(owner.RunningRoutineCount(), 0u);

    int count = 0;
    EXPECT_FALSE(owner.StartRoutine(ManyInstantInners(kDepth, &count))) << "finishes in its first step";
    EXPECT_EQ(count, kDepth);
}

TEST(NestedRoutine, StoppingADeepChainDestroysEveryFrame) {
    // Each frame of the chain has moved the tracker on, so only the innermost counts; the point is
    // that destroying 10,000 frames does not recurse.
    FrameDriver driver;
    FakeOwner owner;
    int destroyed = 0;
    driver.Begin();
    owner.StartRoutine(NestHolding(10'000, Tracker(&destroyed)));
    ASSERT_EQ(owner.RunningRoutineCount(), 1u);
    const std::size_t framesBefore = engine::FramePool::Instance().GetStats().framesInUse;
    owner.StopAllRoutines();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(framesBefore - engine::FramePool::Instance().GetStats().framesInUse, 10'001u);
}

}  // namespace
}  // namespace routine_test
