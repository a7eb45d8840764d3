#include "engine/routine/Routine.h"

#include <stdexcept>
#include <utility>

#include "engine/core/Assert.h"
#include "engine/routine/RoutineScheduler.h"

namespace engine {
namespace detail {

void RoutinePromise::ReleaseLinks() noexcept {
    // A child is left only when the routine stopped right after asking for it, before it ran.
    if (child_) DestroyChain(std::exchange(child_, {}));
    if (run_.queue != nullptr || run_.owner != nullptr) RoutineScheduler::Current().Detach(*this);
}

void RoutinePromise::InnerAwaiter::await_resume() {
    // Not const: destroy() is a non-const member in older standard libraries.
    RoutineFrame inner = std::exchange(outer.child_, {});
    std::exception_ptr error = std::exchange(inner.promise().error_, nullptr);
    inner.destroy();
    if (error) std::rethrow_exception(error);
}

void RunStep(RoutinePromise& root) {
    ENGINE_ASSERT(!root.run_.busy, "a routine cannot advance itself");
    root.run_.busy = true;
    // Trampoline: a routine entering or leaving an inner routine suspends back to this loop, which
    // resumes the next one, so the native stack stays flat however deep the chain gets.
    RoutineFrame current = root.leaf_;
    for (;;) {
        RoutinePromise& promise = current.promise();
        promise.wait_ = {};
        promise.until_ = nullptr;
        current.resume();
        if (root.run_.stopped) break;
        if (current.done()) {
            if (!promise.parent_) break;
            current = promise.parent_;
            root.leaf_ = current;
            continue;
        }
        if (promise.wait_.kind == WaitKind::Inner) {
            // An inner routine stepped by hand before may already have inner routines of its own.
            current = promise.child_.promise().leaf_;
            root.leaf_ = current;
            continue;
        }
        break;
    }
    root.run_.busy = false;
}

void DestroyChain(RoutineFrame top) noexcept {
    RoutineFrame current = top.promise().leaf_;
    for (;;) {
        RoutinePromise& promise = current.promise();
        const bool last = current == top;
        const RoutineFrame parent = std::exchange(promise.parent_, {});
        if (!last) parent.promise().child_ = {};
        current.destroy();
        if (last) return;
        current = parent;
    }
}

}  // namespace detail

Routine::Routine(Routine&& other) noexcept : frame_(other.Release()) {}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        Routine old(std::move(*this));
        frame_ = other.Release();
    }
    return *this;
}

void Routine::DestroyFrames() noexcept {
    ENGINE_ASSERT(!frame_.promise().run_.busy, "a Routine was destroyed during its own step");
    detail::DestroyChain(frame_);
}

bool Routine::Advance() {
    if (!frame_ || frame_.done()) return false;
    detail::RunStep(frame_.promise());
    if (!frame_.done()) return true;
    if (std::exception_ptr error = std::exchange(frame_.promise().error_, nullptr)) {
        std::rethrow_exception(error);
    }
    return false;
}

Wait Routine::CurrentWait() const {
    if (!frame_) return {};
    if (frame_.done()) return {WaitKind::Finished, 0.0f};
    return frame_.promise().leaf_.promise().wait_;
}

void Routine::Rewind() { throw std::logic_error("not supported"); }

bool Routine::Done() const noexcept { return !frame_ || frame_.done(); }

detail::RoutineFrame Routine::Release() noexcept { return std::exchange(frame_, {}); }

}  // namespace engine
