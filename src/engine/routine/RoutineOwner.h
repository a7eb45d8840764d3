// Base of everything that runs routines (the scene's Component derives from it). Routines belong to
// the owner they were started on: they stop when it stops them, when it calls StopAllRoutines (on
// deactivation) and when it is destroyed.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/routine/Routine.h"
#include "engine/routine/RoutineHandle.h"

namespace engine {

class RoutineOwner {
public:
    RoutineOwner() noexcept = default;
    /// A copy starts with no routines: routines stay with the owner they were started on.
    RoutineOwner(const RoutineOwner&) noexcept {}
    /// Keeps this owner's own routines.
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): it copies nothing, so self-assignment is moot
    RoutineOwner& operator=(const RoutineOwner&) noexcept { return *this; }
    /// Stops all its routines.
    virtual ~RoutineOwner();

    /// Runs the routine's first step now and then one step per wait. Returns an empty handle when it
    /// finished in that first step, or when CanRunRoutines() is false: then an error is logged and the
    /// routine is destroyed unstarted. The owner may be destroyed by the first step.
    RoutineHandle StartRoutine(Routine routine);
    /// Stops one of this owner's routines; no-op for stale handles and other owners' routines.
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    std::size_t RunningRoutineCount() const noexcept { return count_; }
    /// True while `handle` names a running routine of this owner.
    bool IsRoutineRunning(RoutineHandle handle) const noexcept;

protected:
    virtual bool CanRunRoutines() const { return true; }
    /// Names the owner in log lines.
    virtual std::string_view RoutineOwnerName() const { return {}; }

private:
    friend class RoutineScheduler;
    detail::RoutinePromise* first_ = nullptr;
    detail::RoutinePromise* last_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace engine
