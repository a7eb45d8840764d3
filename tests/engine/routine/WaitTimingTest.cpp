// When each wait resumes, and in which order routines resume within a phase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RoutineTestSupport.h"

namespace routine_test {
namespace {

using engine::Routine;
using engine::WaitKind;

// Pins down the frame and phase in which each wait resumes, and the order among routines resuming
// together. Tests describe waits as lists of Step, WaitInTurn performs them as a coroutine, and
// the Trace records a "frame:phase" mark after each one. A FrameDriver supplies frames of 1/30 s,
// and its hook starts routines in a chosen part of a chosen frame. Expected marks follow from
// counting frames from the start, so changing the driver's step length or where a routine starts
// shifts them.
struct Step {
    WaitKind kind;
    float seconds = 0.0f;
};

// Makes the waits one after another and marks where it resumed after each.
Routine WaitInTurn(std::string label, std::vector<Step> steps, Trace* trace) {
    // The label and steps are by-value parameters, so the coroutine frame keeps them across
    // suspensions. References to a caller's temporaries would dangle after the first wait.
    for (const Step& step : steps) {
        switch (step.kind) {
            case WaitKind::NextFrame:
                co_await engine::NextFrame{};
                break;
            case WaitKind::EndOfFrame:
                co_await engine::EndOfFrame{};
                break;
            case WaitKind::Seconds:
                co_await engine::Seconds{step.seconds};
                break;
            case WaitKind::Until: {
                engine::Until alreadyTrue{[] { return true; }};
                co_await std::move(alreadyTrue);
                break;
            }
            default:
                break;
        }
        trace->Mark(label);
    }
}

// Each entry in resumes is the mark expected after the wait at the same position in steps, so the
// two lists have equal length.
struct TimingCase {
    const char* name;
    Phase startIn;  // part of frame 1 the routine is started in
    std::vector<Step> steps;
    std::vector<std::string> resumes;
};

TEST(RoutineWaitTiming, EachWaitResumesInItsFramePhase) {
    const Step next{WaitKind::NextFrame}, end{WaitKind::EndOfFrame}, until{WaitKind::Until};
    const auto seconds = [](float s) { return Step{WaitKind::Seconds, s}; };
    // A routine started in frame 1 with a wait of 0.1 s needs three steps of 1/30 s and resumes in
    // frame 4; one second needs thirty and resumes in frame 31, although the float sum need not be
    // exact. An end-of-frame wait made during or after that phase has missed it and goes to the
    // next frame.
    const std::vector<TimingCase> cases = {
        {"next frame", Phase::Update, {next}, {"2:FW"}},
        {"next frame made late in the frame", Phase::Late, {next}, {"2:FW"}},
        {"next frame made while resuming from one", Phase::Update, {next, next}, {"2:FW", "3:FW"}},
        {"zero seconds still waits a frame", Phase::Update, {seconds(0.0f)}, {"2:FW"}},
        {"negative seconds wait a frame", Phase::Update, {seconds(-1.0f)}, {"2:FW"}},
        {"a tenth of a second is three steps", Phase::Update, {seconds(0.1f)}, {"4:FW"}},
        {"one second is thirty float-accumulated steps", Phase::Update, {seconds(1.0f)}, {"31:FW"}},
        {"a condition already true still waits a frame", Phase::Update, {until}, {"2:FW"}},
        {"end of frame", Phase::Update, {end}, {"1:EOF"}},
        {"end of frame made late in the frame", Phase::Late, {end}, {"1:EOF"}},
        {"end of frame made after the frame", Phase::AfterFrame, {end}, {"2:EOF"}},
        {"end of frame made during end of frame", Phase::Update, {end, end}, {"1:EOF", "2:EOF"}},
        {"end of frame made while resuming frame waits", Phase::Update, {next, end}, {"2:FW", "2:EOF"}},
        {"next frame made at end of frame", Phase::Update, {end, next}, {"1:EOF", "2:FW"}},
        {"zero seconds made at end of frame", Phase::Update, {end, seconds(0.0f)}, {"1:EOF", "2:FW"}},
        {"condition made at end of frame", Phase::Update, {end, until}, {"1:EOF", "2:FW"}},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        FrameDriver driver;
        Trace trace(driver);
        FakeOwner owner;
        // 40 frames are enough for the longest case, which ends in frame 31.
        driver.RunFrames(40, [&](uint64_t frame, Phase phase) {
            if (frame == 1 && phase == c.startIn) owner.StartRoutine(WaitInTurn("", c.steps, &trace));
        });
        EXPECT_EQ(trace.marks(), c.resumes);
        EXPECT_EQ(owner.RunningRoutineCount(), 0u);
    }
}

TEST(RoutineWaitTiming, WaitsSurviveTheClockRestarting) {
    FrameDriver driver;
    Trace trace(driver);
    FakeOwner owner;
    driver.RunFrames(100, [&](uint64_t frame, Phase phase) {
        if (frame == 99 && phase == Phase::Update) {
            owner.StartRoutine(WaitInTurn("pending", {{WaitKind::Seconds, 0.1f}}, &trace));
        }
    });
    // This resets only the driver's counters. The scheduler sees the change at its next
    // BeginFrame, which passes frame 1 after frame 100, so waits kept as absolute frames or times
    // would be stuck far in the future.
    driver.RestartClock();
    // Made between the restart and the first frame of the new clock, as a level load does.
    owner.StartRoutine(WaitInTurn("next", {{WaitKind::NextFrame}}, &trace));
    // Started while the scheduler still holds the old clock's time, yet it must take three steps
    // of the new clock and resume in frame 3.
    owner.StartRoutine(WaitInTurn("seconds", {{WaitKind::Seconds, 0.1f}}, &trace));
    owner.StartRoutine(WaitInTurn("end", {{WaitKind::EndOfFrame}}, &trace));
    driver.RunFrames(5);
    // "pending" had waited one step before the restart and needs two more.
    EXPECT_EQ(trace.marks(), (std::vector<std::string>{"next@1:FW", "end@1:EOF", "pending@2:FW", "seconds@3:FW"}));
}

// The kinds are started interleaved, and all six waits fall due in frame 2. The marks must
// therefore be grouped by kind, with A before B inside each group, rather than follow the order of
// starting.
TEST(RoutineWaitOrder, NextFrameThenSecondsThenConditionsEachFirstInFirstOut) {
    FrameDriver driver;
    Trace trace(driver);
    FakeOwner owner;
    driver.Begin();
    owner.StartRoutine(WaitInTurn("until A", {{WaitKind::Until}}, &trace));
    owner.StartRoutine(WaitInTurn("seconds A", {{WaitKind::Seconds, 0.0f}}, &trace));
    owner.StartRoutine(WaitInTurn("next A", {{WaitKind::NextFrame}}, &trace));
    owner.StartRoutine(WaitInTurn("next B", {{WaitKind::NextFrame}}, &trace));
    owner.StartRoutine(WaitInTurn("seconds B", {{WaitKind::Seconds, 0.0f}}, &trace));
    owner.StartRoutine(WaitInTurn("until B", {{WaitKind::Until}}, &trace));
    driver.FrameWaits();
    driver.EndOfFrame();
    driver.RunFrame();
    EXPECT_EQ(trace.marks(), (std::vector<std::string>{"next A@2:FW", "next B@2:FW", "seconds A@2:FW", "seconds B@2:FW",
                                                       "until A@2:FW", "until B@2:FW"}));
}

TEST(RoutineWaitOrder, EarlierWaitStaysAheadOfLaterOnesDueInTheSameFrame) {
    // "long" (never due here) and "early" sit in the seconds queue before "late" joins; "early" and
    // "late" fall due together in frame 7 and must come out in the order they went in.
    FrameDriver driver;
    Trace trace(driver);
    FakeOwner owner;
    driver.RunFrames(8, [&](uint64_t frame, Phase phase) {
        if (phase != Phase::Update) return;
        if (frame == 1) {
            owner.StartRoutine(WaitInTurn("long", {{WaitKind::Seconds, 10.0f}}, &trace));
            owner.StartRoutine(WaitInTurn("early", {{WaitKind::Seconds, 0.2f}}, &trace));
        }
        // Three steps from frame 4 lead to frame 7, as do the six steps that "early" takes from
        // frame 1. The two deadlines come from different float sums and may differ slightly by
        // rounding, which must not swap the routines.
        if (frame == 4) owner.StartRoutine(WaitInTurn("late", {{WaitKind::Seconds, 0.1f}}, &trace));
    });
    EXPECT_EQ(trace.marks(), (std::vector<std::string>{"early@7:FW", "late@7:FW"}));
}

struct Gate {
    bool open = false;
    int checks = 0;
};

Routine WaitForGate(Gate* gate, Trace* trace) {
    // Counts each evaluation, so the test can tell a check made once per frame from extra or
    // missing ones.
    engine::Until opened{[gate] {
        ++gate->checks;
        return gate->open;
    }};
    co_await std::move(opened);
    trace->Mark("through");
}

TEST(RoutineWaitOrder, ConditionIsCheckedOncePerFrameFromTheNextFrameOn) {
    FrameDriver driver;
    Trace trace(driver);
    FakeOwner owner;
    Gate gate;
    driver.RunFrames(7, [&](uint64_t frame, Phase phase) {
        if (frame == 1 && phase == Phase::Update) owner.StartRoutine(WaitForGate(&gate, &trace));
        // Update runs before FrameWaits, so the gate opened here is seen in the same frame. Once
        // it has returned true, the condition is not checked in frames 6 and 7.
        if (frame == 5 && phase == Phase::Update) gate.open = true;
    });
    EXPECT_EQ(trace.marks(), std::vector<std::string>{"through@5:FW"});
    EXPECT_EQ(gate.checks, 4);  // frames 2, 3, 4 and 5
}

}  // namespace
}  // namespace routine_test
