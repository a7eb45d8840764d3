// Shared pieces of the routine tests: an owner, a frame loop stand-in, a trace of where routines
// resumed and a destruction counter.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/routine/Routine.h"
#include "engine/routine/RoutineOwner.h"
#include "engine/routine/RoutineScheduler.h"

namespace routine_test {

class FakeOwner : public engine::RoutineOwner {
public:
    explicit FakeOwner(std::string name = "fake owner") : name_(std::move(name)) {}
    bool active = true;

protected:
    bool CanRunRoutines() const override { return active; }
    std::string_view RoutineOwnerName() const override { return name_; }

private:
    std::string name_;
};

/// The parts of a frame, in the order the frame loop runs them.
enum class Phase { Update, FrameWaits, Late, EndOfFrame, AfterFrame };

inline const char* PhaseName(Phase phase) {
    switch (phase) {
        case Phase::Update:
            return "U";
        case Phase::FrameWaits:
            return "FW";
        case Phase::Late:
            return "L";
        case Phase::EndOfFrame:
            return "EOF";
        case Phase::AfterFrame:
            return "AF";
    }
    return "?";
}

/// Drives RoutineScheduler::Current() like the frame loop does: frames 1, 2, ... at a fixed 1/30 s
/// step accumulated in float, as the game clock does. Starts and ends with an empty scheduler.
class FrameDriver {
public:
    /// Called in every frame's Update, Late and AfterFrame parts with the frame number.
    using Hook = std::function<void(uint64_t frame, Phase phase)>;

    FrameDriver() {
        Scheduler().Clear();
        Scheduler().BeginFrame(0, 0.0);
    }
    ~FrameDriver() { Scheduler().Clear(); }
    FrameDriver(const FrameDriver&) = delete;
    FrameDriver& operator=(const FrameDriver&) = delete;

    static engine::RoutineScheduler& Scheduler() { return engine::RoutineScheduler::Current(); }

    void Begin() {
        time_ += 1.0f / 30.0f;
        Scheduler().BeginFrame(++frame_, double(time_));
        phase_ = Phase::Update;
    }
    void FrameWaits() {
        phase_ = Phase::FrameWaits;
        Scheduler().ResumeFrameWaits();
        phase_ = Phase::Late;
    }
    void EndOfFrame() {
        phase_ = Phase::EndOfFrame;
        Scheduler().ResumeEndOfFrame();
        phase_ = Phase::AfterFrame;
    }
    void RunFrame(const Hook& hook = {}) {
        Begin();
        if (hook) hook(frame_, Phase::Update);
        FrameWaits();
        if (hook) hook(frame_, Phase::Late);
        EndOfFrame();
        if (hook) hook(frame_, Phase::AfterFrame);
    }
    void RunFrames(int count, const Hook& hook = {}) {
        for (int i = 0; i < count; ++i) RunFrame(hook);
    }

    /// What Time::Reset does to the frame loop's clock: frames and time start again from zero.
    void RestartClock() {
        frame_ = 0;
        time_ = 0.0f;
    }

    uint64_t frame() const { return frame_; }
    std::string Where() const { return std::to_string(frame_) + ":" + PhaseName(phase_); }

private:
    uint64_t frame_ = 0;
    float time_ = 0.0f;
    Phase phase_ = Phase::AfterFrame;
};

/// Marks "label@frame:phase" (or just "frame:phase") as routines reach points of interest.
class Trace {
public:
    explicit Trace(const FrameDriver& driver) : driver_(&driver) {}
    void Mark(std::string_view label = {}) {
        marks_.push_back(label.empty() ? driver_->Where() : std::string(label) + "@" + driver_->Where());
    }
    const std::vector<std::string>& marks() const { return marks_; }

private:
    const FrameDriver* driver_;
    std::vector<std::string> marks_;
};

/// Counts its destruction once, wherever moves took it.
class Tracker {
public:
    explicit Tracker(int* destroyed) : destroyed_(destroyed) {}
    Tracker(Tracker&& other) noexcept : destroyed_(std::exchange(other.destroyed_, nullptr)) {}
    Tracker& operator=(Tracker&&) = delete;
    ~Tracker() {
        if (destroyed_ != nullptr) ++*destroyed_;
    }

private:
    int* destroyed_;
};

}  // namespace routine_test
