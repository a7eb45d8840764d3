// Inner routines: started inside the wait, finished into the same phase, any depth on a flat stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
    // The frame is driven by hand so that the start falls in frame 1's update. FrameWaits for that
    // same frame must not end a NextFrame wait begun in it, so the inner routine resumes in frame
    // 2.
    driver.Begin();
    owner.StartRoutine(AwaitInner(&trace));
    trace.Mark("StartRoutine returned");
    driver.FrameWaits();
    driver.EndOfFrame();
    driver.RunFrames(2);
    EXPECT_EQ(trace.marks(),
              (std::vector<std::string>{"outer begins@1:U", "inner begins@1:U", "StartRoutine returned@1:U",
                                        "inner ends@2:FW", "outer goes on@2:FW"}));
    EXPECT_EQ(owner.RunningRoutineCount(), 0u);
}

bool FromFrameEight() { return engine::RoutineScheduler::Current().Frame() >= 8; }

// The reference timeline. Started in frame 1's update, it passes NextFrame in frame 2, reaches
// that frame's end, sits out 0.1 s until frame 5 and the condition until frame 8. The last two
// waits share one mark: the end of frame 8, then frame 9.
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
// Inner routines that finish at once stand on both sides of the wait. Neither may cost a frame, or
// mark 3 would come later than in Flat.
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
        // Starts both routines in the same phase of frame 1, so their marks can be compared
        // directly.
        if (frame != 1 || phase != Phase::Update) return;
        owner.StartRoutine(Flat(&flat));
        owner.StartRoutine(Split(&split));
    });
    // Absolute times are pinned first: comparing the two traces alone would also pass if both
    // shifted together.
    ASSERT_EQ(flat.marks(), (std::vector<std::string>{"1@2:FW", "2@2:EOF", "3@5:FW", "4@8:FW", "5@9:FW"}));
    EXPECT_EQ(split.marks(), flat.marks());
}

// Native stack depth, measured from frame addresses: with detect_stack_use_after_return, locals
// live off the stack, frames do not. The stack grows down.
struct StackDepth {
    // Taken where the object is built, so build it in the test just before the work to measure.
    // `deepest` is initialised from it and must stay declared after it.
    std::uintptr_t base = Here();
    std::uintptr_t deepest = base;
    [[gnu::noinline]] static std::uintptr_t Here() {
        return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    }
    void Sample() { deepest = std::min(deepest, Here()); }
    std::uintptr_t Bytes() const { return base - deepest; }
};
// A chain of 10,000 routines nested on the native stack would take megabytes.
constexpr std::uintptr_t kFlatStackBytes = 64 * 1024;

// Samples the stack depth when destroyed.
class DepthOnDestroy {
public:
    explicit DepthOnDestroy(StackDepth* depth) : depth_(depth) {}
    DepthOnDestroy(const DepthOnDestroy&) = delete;
    DepthOnDestroy& operator=(const DepthOnDestroy&) = delete;
    ~DepthOnDestroy() { depth_->Sample(); }

private:
    StackDepth* depth_;
};

// Makes depth + 1 routines, of which only the innermost waits for a frame. The counter goes up
// after the wait, so it counts routines that ran to their end, not frames destroyed.
Routine Nest(int depth, StackDepth* stack, int* unwound) {
    if (depth > 0) {
        co_await Nest(depth - 1, stack, unwound);
    } else {
        DepthOnDestroy atDestruction(stack);
        stack->Sample();
        co_await engine::NextFrame{};
    }
    stack->Sample();
    ++*unwound;
}

Routine CountOnce(StackDepth* stack, int* count) {
    stack->Sample();
    ++*count;
    co_return;
}

Routine ManyInstantInners(int n, StackDepth* stack, int* count) {
    // If each finished inner resumed this loop from a native call of its own, the depth would grow
    // with n.
    for (int i = 0; i < n; ++i) co_await CountOnce(stack, count);
}

TEST(NestedRoutine, TenThousandDeepOrInstantInnerRoutinesUseAFlatStack) {
    constexpr int kDepth = 10'000;
    FrameDriver driver;
    FakeOwner owner;
    driver.Begin();

    StackDepth stack;
    int unwound = 0;
    EXPECT_TRUE(owner.StartRoutine(Nest(kDepth, &stack, &unwound)));
    driver.FrameWaits();
    EXPECT_EQ(unwound, 0);
    driver.EndOfFrame();
    driver.RunFrame();
    EXPECT_EQ(unwound, kDepth + 1) << "the whole chain finishes in the phase its innermost wait ends";
    EXPECT_EQ(owner.RunningRoutineCount(), 0u);
    EXPECT_LT(stack.Bytes(), kFlatStackBytes);

    StackDepth instantStack;
    int count = 0;
    EXPECT_FALSE(owner.StartRoutine(ManyInstantInners(kDepth, &instantStack, &count))) << "finishes in its first step";
    EXPECT_EQ(count, kDepth);
    EXPECT_LT(instantStack.Bytes(), kFlatStackBytes);
}

TEST(NestedRoutine, StoppingADeepChainDestroysEveryFrameInnermostFirstOnAFlatStack) {
    FrameDriver driver;
    FakeOwner owner;
    StackDepth stack;
    int unwound = 0;
    driver.Begin();
    owner.StartRoutine(Nest(10'000, &stack, &unwound));
    ASSERT_EQ(owner.RunningRoutineCount(), 1u);
    const std::size_t framesBefore = engine::FramePool::Instance().GetStats().framesInUse;
    // Measures afresh from here, forgetting the depth reached while starting. The object itself
    // must stay, because the suspended routines hold a pointer to it.
    stack = StackDepth{};
    // The innermost frame holds the sampler. Destroying the chain by recursion from the outermost
    // would reach it thousands of calls deep, and the stack check would fail.
    owner.StopAllRoutines();
    EXPECT_EQ(framesBefore - engine::FramePool::Instance().GetStats().framesInUse, 10'001u);
    EXPECT_LT(stack.Bytes(), kFlatStackBytes);
    // Stopped routines are destroyed where they wait, never resumed, so nothing after a wait runs.
    EXPECT_EQ(unwound, 0);
}

}  // namespace
}  // namespace routine_test
