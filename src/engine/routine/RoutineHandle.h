// Names a started routine without owning it.
#pragma once

#include <cstdint>

namespace engine {

/// Goes stale when its routine finishes or stops, and never names a routine started later.
class RoutineHandle {
public:
    RoutineHandle() noexcept = default;
    /// False for the empty handle (the routine never got past its first step).
    explicit operator bool() const noexcept { return generation_ != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;

private:
    friend class RoutineScheduler;
    RoutineHandle(uint32_t slot, uint32_t generation) noexcept : slot_(slot), generation_(generation) {}
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace engine
