// Routines: C++20 coroutines that spread game logic over frames.
//
// A function returning Routine is created unstarted and does nothing until an owner starts it
// (RoutineOwner::StartRoutine) or a test steps it by hand with Advance(). Inside, co_await one of the
// waits from Waits.h, or another Routine: the inner routine's first step runs inside the wait and the
// outer one resumes, in the same call, as soon as the inner one finishes. A chain of inner routines is
// run by a loop, not by nested calls, so deep or instantly finishing inner routines use constant stack.
//
// Rules for routine code under GCC 12:
//  - build capturing lambdas and braced temporaries with non-trivial members (an Until) in their own
//    statement, never in the full-expression of a co_await, and never co_await inside braces;
//  - write routines as free or member functions with by-value parameters: a coroutine lambda's
//    captures dangle after its first wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>

#include "engine/routine/Coroutine.h"
#include "engine/routine/FramePool.h"
#include "engine/routine/Waits.h"

namespace engine {

class Routine;
class RoutineOwner;
class RoutineScheduler;

namespace detail {

class RoutinePromise;
using RoutineFrame = co::coroutine_handle<RoutinePromise>;

/// An intrusive scheduler queue of outermost routines.
struct RoutineQueue {
    RoutinePromise* first = nullptr;
    RoutinePromise* last = nullptr;
};

/// Scheduler and owner bookkeeping of a started outermost routine; kept in its frame so that
/// queueing never allocates. Inner routines leave it unused.
struct RoutineRun {
    RoutinePromise* queuePrev = nullptr;
    RoutinePromise* queueNext = nullptr;
    RoutineQueue* queue = nullptr;  ///< null while not queued
    uint64_t linkOrder = 0;         ///< when it was queued, to skip entries queued during a phase
    uint64_t waitTick = 0;          ///< scheduler frame of the wait (end of frame: the one it is due in)
    double waitTime = 0.0;
    RoutinePromise* ownerPrev = nullptr;
    RoutinePromise* ownerNext = nullptr;
    RoutineOwner* owner = nullptr;
    uint32_t slot = 0;
    bool busy = false;     ///< its step or its condition is running: destruction must wait
    bool stopped = false;  ///< stopped while busy; destroyed when the step returns
};

/// Runs one step of the chain rooted at `root`, from its innermost routine outwards.
void RunStep(RoutinePromise& root);
/// Destroys `top` and every inner routine it waits on, innermost first, without recursion.
void DestroyChain(RoutineFrame top) noexcept;

class RoutinePromise {
public:
    /// Waits for an inner routine whose frame it has taken over; rethrows what that one threw.
    struct InnerAwaiter {
        RoutinePromise& outer;
        bool await_ready() const noexcept;
        void await_suspend(co::coroutine_handle<>) noexcept { outer.wait_ = {WaitKind::Inner, 0.0f}; }
        void await_resume();
    };

    RoutinePromise() noexcept = default;
    ~RoutinePromise() {
        if (child_ || run_.queue != nullptr || run_.owner != nullptr) [[unlikely]]
            ReleaseLinks();
    }
    RoutinePromise(const RoutinePromise&) = delete;
    RoutinePromise& operator=(const RoutinePromise&) = delete;

    Routine get_return_object() noexcept;
    co::suspend_always initial_suspend() noexcept { return {}; }
    co::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error_ = std::current_exception(); }

    // The awaiters only record the wait; whoever drives the routine decides when it resumes.
    co::suspend_always await_transform(NextFrame) noexcept {
        wait_ = {WaitKind::NextFrame, 0.0f};
        return {};
    }
    co::suspend_always await_transform(EndOfFrame) noexcept {
        wait_ = {WaitKind::EndOfFrame, 0.0f};
        return {};
    }
    co::suspend_always await_transform(Seconds s) noexcept {
        // Also turns NaN into "next frame" rather than "never".
        wait_ = {WaitKind::Seconds, s.seconds > 0.0f ? s.seconds : 0.0f};
        return {};
    }
    /// Takes the predicate over; the Until itself may be a local built in the statement before.
    co::suspend_always await_transform(Until&& until) noexcept {
        until_ = std::move(until.predicate);
        wait_ = {WaitKind::Until, 0.0f};
        return {};
    }
    InnerAwaiter await_transform(Routine&& inner);
    /// Await named Until and Routine objects with std::move: the wait takes them over.
    void await_transform(Until&) = delete;
    void await_transform(Routine&) = delete;

    static void* operator new(std::size_t size) { return FramePool::Instance().Allocate(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { FramePool::Instance().Free(frame, size); }

private:
    friend class engine::Routine;
    friend class engine::RoutineScheduler;
    friend class engine::RoutineOwner;
    friend void RunStep(RoutinePromise& root);
    friend void DestroyChain(RoutineFrame top) noexcept;

    RoutineFrame Self() noexcept { return RoutineFrame::from_promise(*this); }
    /// Destroys an inner routine that never ran and leaves the scheduler's and owner's lists.
    void ReleaseLinks() noexcept;

    Wait wait_{};
    RoutineFrame leaf_{};    ///< outermost only: the innermost routine of the chain (itself if none)
    RoutineFrame parent_{};  ///< the routine awaiting this one
    RoutineFrame child_{};   ///< the routine this one awaits
    Predicate until_;
    std::exception_ptr error_;
    RoutineRun run_;
};

}  // namespace detail

/// Move-only owner of a routine's frame; destroying it destroys the frame (and inner routines).
class [[nodiscard]] Routine {
public:
    using promise_type = detail::RoutinePromise;

    Routine() noexcept = default;
    Routine(Routine&& other) noexcept;
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (frame_) DestroyFrames();
    }

    /// Runs one step (through its inner routines); false once finished. Rethrows what the step threw.
    bool Advance();
    /// The wait of the step just made: the innermost routine's, None before the first step,
    /// Finished after the last.
    Wait CurrentWait() const;
    /// Routines cannot run backwards: always throws std::logic_error("not supported").
    [[noreturn]] void Rewind();
    /// True once finished (and for an empty Routine).
    bool Done() const noexcept;
    /// True while it holds a frame.
    explicit operator bool() const noexcept { return static_cast<bool>(frame_); }

private:
    friend class detail::RoutinePromise;
    friend class RoutineOwner;
    explicit Routine(detail::RoutineFrame frame) noexcept : frame_(frame) {}
    detail::RoutineFrame Release() noexcept;
    void DestroyFrames() noexcept;

    detail::RoutineFrame frame_{};
};

namespace detail {

inline Routine RoutinePromise::get_return_object() noexcept {
    leaf_ = Self();
    return Routine(Self());
}

inline RoutinePromise::InnerAwaiter RoutinePromise::await_transform(Routine&& inner) {
    ENGINE_ASSERT(static_cast<bool>(inner), "co_await on an empty Routine");
    child_ = inner.Release();
    child_.promise().parent_ = Self();
    return InnerAwaiter{*this};
}

inline bool RoutinePromise::InnerAwaiter::await_ready() const noexcept { return outer.child_.done(); }

}  // namespace detail
}  // namespace engine
