// Stopping routines from outside and from inside their own step, handles, and failing routines.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "RoutineTestSupport.h"
#include "engine/core/Log.h"

namespace routine_test {
namespace {

using engine::Routine;
using engine::RoutineHandle;
using engine::WaitKind;

// Checks what becomes of a routine's frame and remaining steps when something ends it early: a
// stop call, the loss of its owner or scheduler contents, an inactive owner or an exception. The
// coroutines hold Trackers, whose count shows when frames die, and write to a Trace, whose marks
// show which code ran and when. A FrameDriver pushes the shared scheduler through frames and
// clears it at both ends of its life, so cases stay separate. A stop from outside destroys the
// frame at once, while a stop from within a step lets that step run to its next wait first.
Routine HoldNextFrame(int* destroyed) {
    Tracker local(destroyed);
    co_await engine::NextFrame{};
}

// Holds a local across one wait of the given kind; the mark after it must never be reached.
Routine HoldAcrossWait(WaitKind kind, Trace* trace, int* destroyed) {
    // Lives in the coroutine frame, so while the routine is suspended the count can rise only if
    // the frame itself is destroyed.
    Tracker local(destroyed);
    switch (kind) {
        case WaitKind::NextFrame:
            co_await engine::NextFrame{};
            break;
        case WaitKind::EndOfFrame:
            co_await engine::EndOfFrame{};
            break;
        case WaitKind::Seconds:
            co_await engine::Seconds{10.0f};
            break;
        case WaitKind::Until: {
            engine::Until never{[] { return false; }};
            co_await std::move(never);
            break;
        }
        case WaitKind::Inner: {
            Routine inner = HoldNextFrame(destroyed);
            co_await std::move(inner);
            break;
        }
        default:
            break;
    }
    trace->Mark("after the wait");
}

enum class StopBy { StopRoutine, StopAllRoutines, DestroyingTheOwner, ClearingTheScheduler };

// The owner comes in as a reference to the caller's pointer because DestroyingTheOwner resets it,
// so callers must check it for null afterwards. The handle is used by StopBy::StopRoutine alone.
void Stop(StopBy how, std::unique_ptr<FakeOwner>& owner, RoutineHandle handle) {
    switch (how) {
        case StopBy::StopRoutine:
            owner->StopRoutine(handle);
            break;
        case StopBy::StopAllRoutines:
            owner->StopAllRoutines();
            break;
        case StopBy::DestroyingTheOwner:
            owner.reset();
            break;
        case StopBy::ClearingTheScheduler:
            FrameDriver::Scheduler().Clear();
            break;
    }
}

// Runs every pairing of the four stops with the five waits, each with a fresh driver, owner and
// counter.
TEST(StopRoutine, StoppedMidWaitDestroysItsLocalsAndNeverResumes) {
    const std::vector<std::pair<StopBy, const char*>> stops = {
        {StopBy::StopRoutine, "StopRoutine"},
        {StopBy::StopAllRoutines, "StopAllRoutines"},
        {StopBy::DestroyingTheOwner, "owner destroyed"},
        {StopBy::ClearingTheScheduler, "scheduler cleared"},
    };
    const std::vector<std::pair<WaitKind, const char*>> waits = {
        {WaitKind::NextFrame, "next frame"}, {WaitKind::EndOfFrame, "end of frame"}, {WaitKind::Seconds, "seconds"},
        {WaitKind::Until, "condition"},      {WaitKind::Inner, "inner routine"},
    };
    for (const auto& [stop, stopName] : stops) {
        for (const auto& [wait, waitName] : waits) {
            SCOPED_TRACE(std::string(stopName) + " while waiting for " + waitName);
            FrameDriver driver;
            Trace trace(driver);
            auto owner = std::make_unique<FakeOwner>();
            int destroyed = 0;
            // For Inner, the outer routine's local and the one in HoldNextFrame are both alive,
            // because awaiting has already run the inner routine up to its wait.
            const int locals = wait == WaitKind::Inner ? 2 : 1;
            RoutineHandle handle;
            // Started in Update and stopped Late in frame 1: every kind of wait is still pending.
            driver.Begin();
            handle = owner->StartRoutine(HoldAcrossWait(wait, &trace, &destroyed));
            driver.FrameWaits();
            ASSERT_TRUE(owner->IsRoutineRunning(handle));
            ASSERT_EQ(destroyed, 0);
            Stop(stop, owner, handle);
            EXPECT_EQ(destroyed, locals) << "frames are destroyed at once";
            EXPECT_EQ(FrameDriver::Scheduler().RunningCount(), 0u);
            // Null after DestroyingTheOwner, which leaves only the scheduler's own count to check.
            if (owner) {
                EXPECT_EQ(owner->RunningRoutineCount(), 0u);
                EXPECT_FALSE(owner->IsRoutineRunning(handle));
                owner->StopRoutine(handle);  // stale now: no-op
            }
            driver.EndOfFrame();
            // 400 steps of 1/30 s make about 13.3 s, so a wait left behind would have come due and
            // left a mark.
            driver.RunFrames(400);  // past the 10 s wait too
            EXPECT_TRUE(trace.marks().empty());
            EXPECT_EQ(destroyed, locals);
        }
    }
}

Routine Forever() {
    for (;;) co_await engine::NextFrame{};
}
Routine Instant() { co_return; }

TEST(StopRoutine, HandlesAreGenerationCheckedAndOwnerBound) {
    FrameDriver driver;
    FakeOwner owner, other;
    // Instant ends inside StartRoutine, so no running routine is left to refer to and the returned
    // handle tests false.
    EXPECT_FALSE(owner.StartRoutine(Instant())) << "finished in its first step";

    const RoutineHandle first = owner.StartRoutine(Forever());
    owner.StopRoutine(first);
    const RoutineHandle second = owner.StartRoutine(Forever());  // takes the freed slot
    // The handles must differ even though the slot is reused; otherwise the stale first would stop
    // the routine that second refers to.
    ASSERT_NE(first, second);

    owner.StopRoutine(first);
    // A valid handle given to an owner that did not start the routine must neither stop it nor
    // report it as running.
    other.StopRoutine(second);
    EXPECT_FALSE(owner.IsRoutineRunning(first));
    EXPECT_FALSE(other.IsRoutineRunning(second));
    EXPECT_TRUE(owner.IsRoutineRunning(second));
    EXPECT_EQ(owner.RunningRoutineCount(), 1u);
}

Routine SetFlag(bool* ran, [[maybe_unused]] Tracker tracker) {
    *ran = true;
    co_await engine::NextFrame{};
}

TEST(StopRoutine, InactiveOwnerLogsAndDestroysTheRoutineUnstarted) {
    FrameDriver driver;
    FakeOwner owner("sleepy crate");
    owner.active = false;
    engine::Log::SetQuiet(true);
    // Drops lines logged earlier, so that the expected count of exactly one line below covers just
    // this start.
    engine::Log::Clear();
    bool ran = false;
    int destroyed = 0;
    // The Tracker is moved into the frame as a parameter when SetFlag is called, before
    // StartRoutine can refuse, so destroyed shows the end of the frame even though the body never
    // ran.
    EXPECT_FALSE(owner.StartRoutine(SetFlag(&ran, Tracker(&destroyed))));
    engine::Log::SetQuiet(false);
    EXPECT_FALSE(ran);
    EXPECT_EQ(destroyed, 1) << "its frame, with the parameter copy, is gone";
    EXPECT_EQ(owner.RunningRoutineCount(), 0u);
    ASSERT_EQ(engine::Log::Lines().size(), 1u);
    EXPECT_EQ(engine::Log::Lines()[0].level, engine::Log::Level::Error);
    EXPECT_NE(engine::Log::Lines()[0].text.find("sleepy crate"), std::string::npos);
}

Routine MarkAndWait([[maybe_unused]] Tracker parameter, Trace* trace) {
    trace->Mark("inner ran");
    co_await engine::NextFrame{};
}

// Waits a frame first if asked, then runs `action` in the middle of its step and, still in that step,
// asks for an inner routine.
Routine ActMidStep(bool waitFirst, std::function<void()>* action, Trace* trace, int* destroyed) {
    Tracker local(destroyed);
    if (waitFirst) co_await engine::NextFrame{};
    trace->Mark("step");
    (*action)();
    trace->Mark("rest of the step");
    // Creating the inner routine runs none of its body, but its frame already holds the Tracker
    // parameter. That Tracker is therefore counted on teardown although "inner ran" is never
    // marked.
    Routine inner = MarkAndWait(Tracker(destroyed), trace);
    co_await std::move(inner);
    trace->Mark("never");
}

// The action stops the routine from inside its own step. Destroying the frame right then would
// pull the locals from under running code, so destruction has to wait until the step reaches its
// next wait, and the inner routine awaited there must not start.
TEST(StopRoutine, RoutineStoppingItsOwnOwnerFinishesItsStepThenIsDestroyed) {
    struct Case {
        const char* name;
        bool waitFirst;  // false: the action runs inside StartRoutine
        StopBy stop;
    };
    // StopRoutine on itself is listed only for a later step: during the first one StartRoutine has
    // not returned yet, so handle is still empty.
    const std::vector<Case> cases = {
        {"StopRoutine on itself", true, StopBy::StopRoutine},
        {"StopAllRoutines in the first step", false, StopBy::StopAllRoutines},
        {"StopAllRoutines in a later step", true, StopBy::StopAllRoutines},
        {"owner destroyed in the first step", false, StopBy::DestroyingTheOwner},
        {"owner destroyed in a later step", true, StopBy::DestroyingTheOwner},
        {"scheduler cleared in the first step", false, StopBy::ClearingTheScheduler},
        {"scheduler cleared in a later step", true, StopBy::ClearingTheScheduler},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameDriver driver;
        Trace trace(driver);
        auto owner = std::make_unique<FakeOwner>();
        RoutineHandle handle;
        int destroyed = 0;
        std::function<void()> action = [&] {
            // In the first-step case of DestroyingTheOwner this deletes the owner while its own
            // StartRoutine call is still on the stack.
            Stop(c.stop, owner, handle);
            EXPECT_EQ(destroyed, 0) << "the running frame must outlive its step";
        };
        driver.Begin();
        handle = owner->StartRoutine(ActMidStep(c.waitFirst, &action, &trace, &destroyed));
        if (!c.waitFirst) {
            // The routine was stopped during its first step, so StartRoutine has nothing running
            // to hand back.
            EXPECT_FALSE(handle);
        }
        driver.FrameWaits();
        driver.EndOfFrame();
        driver.RunFrames(3);
        // With waitFirst the routine starts in Update of frame 1 and acts on resuming in frame 2's
        // FrameWaits. Without it the action runs within StartRoutine, still in Update of frame 1.
        const std::string at = c.waitFirst ? "@2:FW" : "@1:U";
        EXPECT_EQ(trace.marks(), (std::vector<std::string>{"step" + at, "rest of the step" + at}))
            << "the inner routine it asked for after being stopped never runs";
        EXPECT_EQ(destroyed, 2) << "its local and the unstarted inner routine's parameter";
        EXPECT_EQ(FrameDriver::Scheduler().RunningCount(), 0u);
    }
}

Routine MarkAfterNextFrame(std::string label, std::function<void()>* action, Trace* trace) {
    co_await engine::NextFrame{};
    trace->Mark(label);
    // A null action means the routine just leaves its mark and ends.
    if (action != nullptr) (*action)();
}

// All four routines wait for frame 2 in the order a, b, c, d. When a resumes, it destroys the
// owner of b and c while the scheduler is partway through that queue, so both must be dropped
// without losing d behind them.
TEST(StopRoutine, StoppingTheNextRoutineInTheQueueSkipsOnlyThatOne) {
    FrameDriver driver;
    Trace trace(driver);
    FakeOwner first;
    auto second = std::make_unique<FakeOwner>();
    std::function<void()> destroySecond = [&] { second.reset(); };
    driver.Begin();
    first.StartRoutine(MarkAfterNextFrame("a", &destroySecond, &trace));
    second->StartRoutine(MarkAfterNextFrame("b", nullptr, &trace));
    second->StartRoutine(MarkAfterNextFrame("c", nullptr, &trace));
    first.StartRoutine(MarkAfterNextFrame("d", nullptr, &trace));
    driver.FrameWaits();
    driver.EndOfFrame();
    driver.RunFrames(2);
    EXPECT_EQ(trace.marks(), (std::vector<std::string>{"a@2:FW", "d@2:FW"}));
}

Routine WaitForOwnerToStop(FakeOwner* owner, Trace* trace) {
    // Stops the very routine whose condition is being checked, then returns true, the answer that
    // would otherwise resume it. The stop has to win.
    engine::Until stopsOwner{[owner] {
        owner->StopAllRoutines();
        return true;
    }};
    co_await std::move(stopsOwner);
    trace->Mark("never");
}

TEST(StopRoutine, ConditionStoppingItsOwnRoutineDoesNotResumeIt) {
    FrameDriver driver;
    Trace trace(driver);
    FakeOwner owner;
    driver.Begin();
    owner.StartRoutine(WaitForOwnerToStop(&owner, &trace));
    driver.FrameWaits();
    driver.EndOfFrame();
    driver.RunFrames(2);
    EXPECT_TRUE(trace.marks().empty());
    EXPECT_EQ(owner.RunningRoutineCount(), 0u);
}

enum class ThrowIn { FirstStep, LaterStep, Condition };

Routine Fail(ThrowIn where, int* destroyed) {
    Tracker local(destroyed);
    if (where == ThrowIn::FirstStep) throw std::runtime_error("boom");
    // This exception comes from the scheduler's check of the condition in frame 2, not from a
    // resumed body as in LaterStep. The lines after the block are reached by LaterStep alone.
    if (where == ThrowIn::Condition) {
        engine::Until failing{[]() -> bool { throw std::runtime_error("boom"); }};
        co_await std::move(failing);
    }
    co_await engine::NextFrame{};
    throw std::runtime_error("boom");
}

TEST(StopRoutine, ExceptionIsLoggedAndStopsOnlyThatRoutine) {
    const std::vector<std::pair<ThrowIn, const char*>> cases = {
        {ThrowIn::FirstStep, "thrown in the first step"},
        {ThrowIn::LaterStep, "thrown in a later step"},
        {ThrowIn::Condition, "thrown by a condition"},
    };
    for (const auto& [where, name] : cases) {
        SCOPED_TRACE(name);
        FrameDriver driver;
        Trace trace(driver);
        FakeOwner owner("crate");
        int destroyed = 0;
        engine::Log::SetQuiet(true);
        engine::Log::Clear();
        driver.Begin();
        // For FirstStep the exception is raised during this call and must not escape it; the
        // handle simply does not count as running.
        const RoutineHandle failing = owner.StartRoutine(Fail(where, &destroyed));
        // Shares the owner with the failing routine, so its mark would be missing if the failure
        // stopped everything the owner runs.
        owner.StartRoutine(MarkAfterNextFrame("bystander", nullptr, &trace));
        driver.FrameWaits();
        driver.EndOfFrame();
        driver.RunFrames(2);
        engine::Log::SetQuiet(false);
        EXPECT_EQ(destroyed, 1);
        EXPECT_FALSE(owner.IsRoutineRunning(failing));
        EXPECT_EQ(trace.marks(), std::vector<std::string>{"bystander@2:FW"});
        ASSERT_EQ(engine::Log::Lines().size(), 1u);
        const engine::Log::Line& line = engine::Log::Lines()[0];
        EXPECT_EQ(line.level, engine::Log::Level::Error);
        // The log line has to carry both the exception's message and the owner's name.
        EXPECT_NE(line.text.find("boom"), std::string::npos) << line.text;
        EXPECT_NE(line.text.find("crate"), std::string::npos) << line.text;
    }
}

}  // namespace
}  // namespace routine_test
