// What a routine can wait for. Write `co_await NextFrame{}`, `co_await Seconds{0.5f}`, ...
// Build an Until (its lambda) in a statement of its own before awaiting it: GCC 12 destroys
// capturing lambdas made in the same full-expression as a co_await twice.
#pragma once

#include "engine/routine/InlineFunction.h"

namespace engine {

/// Resume in a later frame's frame-waits phase.
struct NextFrame {};
/// Resume in this frame's end-of-frame phase (the next frame's when already in that phase).
struct EndOfFrame {};
/// Resume once this much scheduler time has passed, in a later frame; 0 or less means the next frame.
struct Seconds {
    float seconds;
};

/// Condition of an Until wait; holds small captures only and never allocates.
using Predicate = InlineFunction<bool(), 48>;

/// Resume in the first later frame whose frame-waits phase finds `predicate` true.
struct Until {
    Predicate predicate;
};

enum class WaitKind { None, NextFrame, EndOfFrame, Seconds, Until, Inner, Finished };

/// A wait request as a routine made it; `seconds` is used by WaitKind::Seconds only.
struct Wait {
    WaitKind kind = WaitKind::None;
    float seconds = 0.0f;
    friend bool operator==(const Wait&, const Wait&) = default;
};

}  // namespace engine
