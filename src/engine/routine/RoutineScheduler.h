// Decides when started routines resume. The frame loop calls, every frame:
//   BeginFrame(frame, time);  ...updates...;  ResumeFrameWaits();  ...;  ResumeEndOfFrame();
//
// Timing:
//  - next-frame, seconds (even 0) and condition waits made in frame N resume in frame N+1 or later;
//  - an end-of-frame wait made before that frame's end-of-frame phase resumes in it, one made during
//    it (or after it) in the next frame's;
//  - a seconds wait is due once (time - time at the wait) >= seconds - kSecondsEpsilon;
//  - within a phase: next-frame waits, then seconds, then conditions, each first in, first out;
//    no routine resumes twice in one phase.
//
// "Later frame" means a later BeginFrame call, whatever the frame numbers, and a clock that goes
// backwards (Time::Reset) counts as restarted from zero: waits made before such a frame neither hang
// nor lose the time they have already waited.
//
// Only outermost routines are queued here; when an inner routine finishes, its outer one goes on in
// the same call, so splitting a routine into inner routines never shifts its timing. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "engine/routine/Routine.h"
#include "engine/routine/RoutineHandle.h"

namespace engine {

class RoutineScheduler {
public:
    /// Absorbs the float accumulation of a fixed 1/30 s step.
    static constexpr double kSecondsEpsilon = 1e-5;

    /// The scheduler of this run.
    static RoutineScheduler& Current();

    /// Starts a frame: waits made from now on are made in it, at `time` seconds.
    void BeginFrame(uint64_t frame, double time);
    /// Frame-waits phase: resumes due next-frame waits, then seconds, then conditions.
    void ResumeFrameWaits();
    /// End-of-frame phase: resumes end-of-frame waits made before it.
    void ResumeEndOfFrame();
    /// Stops every routine (level reload); safe to call from inside a routine.
    void Clear();
    /// Started routines that have neither finished nor been stopped.
    std::size_t RunningCount() const noexcept { return running_; }
    /// The frame number and time given to the last BeginFrame.
    uint64_t Frame() const noexcept { return frame_; }
    double Time() const noexcept { return time_; }

    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

private:
    friend class RoutineOwner;
    friend class detail::RoutinePromise;
    using Promise = detail::RoutinePromise;

    struct Slot {
        Promise* routine = nullptr;
        uint32_t generation = 1;
        uint32_t nextFree = 0;
    };

    RoutineScheduler();

    RoutineHandle Start(RoutineOwner& owner, detail::RoutineFrame frame);
    void Stop(Promise& root) noexcept;
    void StopAll(RoutineOwner& owner) noexcept;
    Promise* Find(RoutineHandle handle) const noexcept;
    /// Takes a routine out of its queue, its owner and its slot; does not touch its frame.
    void Detach(Promise& root) noexcept;

    void Step(Promise& root);
    void Enqueue(Promise& root);
    void Unqueue(Promise& root) noexcept;
    void RunQueue(detail::RoutineQueue& queue, WaitKind kind);
    bool IsDue(Promise& root, WaitKind kind);
    void LogFailure(const Promise& root, const std::exception_ptr& error) const;

    std::vector<Slot> slots_;
    uint32_t freeSlot_;
    std::size_t running_ = 0;

    detail::RoutineQueue nextFrame_;
    detail::RoutineQueue seconds_;
    detail::RoutineQueue until_;
    detail::RoutineQueue endOfFrame_;
    uint64_t linkOrder_ = 0;
    Promise* cursor_ = nullptr;  // next entry of the queue being run; moved on when it unlinks
    bool inPhase_ = false;
    bool endOfFrameStarted_ = false;

    uint64_t tick_ = 0;  // BeginFrame calls so far: what waits are timed against
    uint64_t frame_ = 0;
    double time_ = 0.0;
};

}  // namespace engine
