/*
 * Checks each request against this owner, then hands the work to the current RoutineScheduler,
 * which resolves handles to the promises inside routine frames.
 */
#include "engine/routine/RoutineOwner.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/routine/RoutineScheduler.h"

namespace engine {

// Derived members are already gone here, so a routine whose locals use them on destruction must be
// stopped earlier.
RoutineOwner::~RoutineOwner() { StopAllRoutines(); }

RoutineHandle RoutineOwner::StartRoutine(Routine routine) {
    if (!routine) {
        Log::Error("StartRoutine was given an empty routine");
        return {};
    }
    if (!CanRunRoutines()) {
        std::string text = "routine not started: owner";
        if (const std::string_view name = RoutineOwnerName(); !name.empty()) {
            text.append(" '").append(name).append("'");
        }
        text += " cannot run routines (inactive)";
        Log::Error(text);
        return {};  // `routine` destroys the unstarted frame
    }
    // Nothing may touch `this` after the first step: the step may have destroyed this owner.
    return RoutineScheduler::Current().Start(*this, routine.Release());
}

void RoutineOwner::StopRoutine(RoutineHandle handle) {
    RoutineScheduler& scheduler = RoutineScheduler::Current();
    // The null test must come first: a handle that finds no routine has no promise whose owner
    // could be read.
    if (detail::RoutinePromise* root = scheduler.Find(handle); root != nullptr && root->run_.owner == this) {
        scheduler.Stop(*root);
    }
}

void RoutineOwner::StopAllRoutines() { RoutineScheduler::Current().StopAll(*this); }

// A live handle still gives false here when its routine was started on another owner.
bool RoutineOwner::IsRoutineRunning(RoutineHandle handle) const noexcept {
    const detail::RoutinePromise* root = RoutineScheduler::Current().Find(handle);
    return root != nullptr && root->run_.owner == this;
}

}  // namespace engine
