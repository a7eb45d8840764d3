// Stepping a Routine by hand: Advance, CurrentWait, Rewind, exceptions and frame ownership.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "RoutineTestSupport.h"

namespace routine_test {
namespace {

using engine::Routine;
using engine::Wait;
using engine::WaitKind;

// Calls Advance directly on routines, with no owner, scheduler or clock, so a wait is only
// reported and nothing has to fall due before the next step. The small coroutines leave evidence
// through pointers into the test's locals: a step counter, a caught message, a flag or a count of
// destroyed trackers. The tests compare that evidence with what the routine reports about itself.
// A routine stays suspended before its first statement until the first Advance.
Routine NextFrameInner() { co_await engine::NextFrame{}; }

Routine EveryWait(int* steps) {
    ++*steps;
    co_await engine::NextFrame{};
    ++*steps;
    co_await engine::EndOfFrame{};
    ++*steps;
    co_await engine::Seconds{0.5f};
    ++*steps;
    engine::Until never{[] { return false; }};
    co_await std::move(never);
    ++*steps;
    // The Advance that reaches this await also runs the inner routine up to its own wait, so the
    // fifth step reports the inner NextFrame. The sixth finishes the inner routine and carries on
    // here, raising steps to 6 before the next wait.
    co_await NextFrameInner();
    ++*steps;
    co_await engine::Seconds{-2.0f};
    ++*steps;
}

TEST(RoutineByHand, AdvanceRunsOneStepAndCurrentWaitReportsItsWait) {
    int steps = 0;
    Routine routine = EveryWait(&steps);
    EXPECT_EQ(steps, 0) << "a routine does nothing until started";
    EXPECT_EQ(routine.CurrentWait(), Wait{});
    EXPECT_FALSE(routine.Done());

    // One entry per Advance that ends in a wait. The last comes from Seconds{-2.0f}, which is
    // reported as 0.0f.
    const std::vector<Wait> waits = {
        {WaitKind::NextFrame, 0.0f}, {WaitKind::EndOfFrame, 0.0f}, {WaitKind::Seconds, 0.5f},
        {WaitKind::Until, 0.0f},     {WaitKind::NextFrame, 0.0f},  // the inner routine's: the step runs through it
        {WaitKind::Seconds, 0.0f},
    };
    for (std::size_t i = 0; i < waits.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        EXPECT_TRUE(routine.Advance());
        EXPECT_EQ(steps, int(i) + 1);
        EXPECT_EQ(routine.CurrentWait(), waits[i]);
    }
    // The seventh call runs the tail, raising steps to 7, and returns false because no wait
    // follows.
    EXPECT_FALSE(routine.Advance());
    EXPECT_EQ(steps, 7);
    EXPECT_TRUE(routine.Done());
    EXPECT_EQ(routine.CurrentWait().kind, WaitKind::Finished);
    EXPECT_FALSE(routine.Advance());
    EXPECT_EQ(steps, 7);
}

TEST(RoutineByHand, RewindIsNotSupported) {
    int steps = 0;
    Routine routine = EveryWait(&steps);
    ASSERT_TRUE(routine.Advance());
    try {
        routine.Rewind();
        FAIL() << "Rewind returned";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "not supported");
    }
    EXPECT_TRUE(routine.Advance()) << "the routine goes on where it was";
    EXPECT_EQ(steps, 2);
}

Routine ThrowAfterAFrame() {
    co_await engine::NextFrame{};
    throw std::runtime_error("inner failed");
}

Routine CatchInner(std::string* caught) {
    try {
        // The first Advance stops at the inner wait. The second resumes the inner routine, which
        // throws; the exception surfaces from this await, so the handler and the wait after it
        // belong to that same step.
        co_await ThrowAfterAFrame();
    } catch (const std::runtime_error& e) {
        *caught = e.what();
    }
    co_await engine::NextFrame{};
}

Routine LetInnerThrow(bool* afterInner) {
    co_await ThrowAfterAFrame();
    *afterInner = true;
}

TEST(RoutineByHand, InnerExceptionReachesTheOuterAwaitAndUncaughtOnesReachTheCaller) {
    std::string caught;
    Routine catching = CatchInner(&caught);
    EXPECT_TRUE(catching.Advance());
    EXPECT_TRUE(catching.Advance());
    EXPECT_EQ(caught, "inner failed");
    EXPECT_EQ(catching.CurrentWait().kind, WaitKind::NextFrame);
    EXPECT_FALSE(catching.Advance());

    bool afterInner = false;
    Routine letting = LetInnerThrow(&afterInner);
    EXPECT_TRUE(letting.Advance());
    // An escaping exception also ends the routine: it is Done, and a further Advance returns false
    // instead of throwing again.
    EXPECT_THROW(letting.Advance(), std::runtime_error);
    EXPECT_FALSE(afterInner);
    EXPECT_TRUE(letting.Done());
    EXPECT_FALSE(letting.Advance());
}

Routine HoldInInner(int* destroyed) {
    Tracker local(destroyed);
    co_await engine::NextFrame{};
}

Routine HoldAndAwaitInner([[maybe_unused]] Tracker parameter, int* destroyed, bool* afterWait) {
    Tracker local(destroyed);
    Routine inner = HoldInInner(destroyed);
    co_await std::move(inner);
    *afterWait = true;
}

TEST(RoutineByHand, DestroyingARoutineDestroysItsFrames) {
    int destroyed = 0;
    bool afterWait = false;
    {
        // The temporary tracker is moved into the coroutine frame, and a moved-from tracker counts
        // nothing, so only the frame's copy is counted. The body never starts, so its locals are
        // never constructed.
        Routine unstarted = HoldAndAwaitInner(Tracker(&destroyed), &destroyed, &afterWait);
        Routine moved = std::move(unstarted);
        EXPECT_FALSE(unstarted);
        EXPECT_FALSE(unstarted.Advance());
        EXPECT_TRUE(moved);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1) << "only the parameter copy existed";

    destroyed = 0;
    {
        Routine waiting = HoldAndAwaitInner(Tracker(&destroyed), &destroyed, &afterWait);
        ASSERT_TRUE(waiting.Advance());
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 3) << "parameter, outer local and inner local";
    EXPECT_FALSE(afterWait);
}

}  // namespace
}  // namespace routine_test
