/*
 * Runs each started routine to its next wait and resumes it in the frame phase that wait asks for.
 * A routine is held by its outermost promise, which sits in a slot, in its owner's list and, while
 * waiting, in one of four linked queues. Start steps a routine at once; the phase calls walk the
 * queues, unlink what IsDue accepts and pass it to Step, which queues it again or detaches and
 * destroys it. Waits are timed against tick_, so BeginFrame has to come before a frame's phases. A
 * stopped routine is detached at once, but its frame stays until no code is running in it.
 */
#include "engine/routine/RoutineScheduler.h"

#include <limits>
#include <new>
#include <string>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/routine/RoutineOwner.h"

namespace engine {
namespace {
// Ends the chain of free slots that starts at freeSlot_ and runs through Slot::nextFree.
constexpr uint32_t kNoSlot = std::numeric_limits<uint32_t>::max();
}  // namespace

using detail::RoutineFrame;
using detail::RoutineQueue;
using detail::RoutineRun;

RoutineScheduler& RoutineScheduler::Current() {
    // Never destroyed: owners torn down after main returns still stop their routines here.
    alignas(RoutineScheduler) static unsigned char storage[sizeof(RoutineScheduler)];
    static RoutineScheduler* const scheduler = ::new (static_cast<void*>(storage)) RoutineScheduler();
    return *scheduler;
}

RoutineScheduler::RoutineScheduler() : freeSlot_(kNoSlot) { slots_.reserve(256); }

void RoutineScheduler::BeginFrame(uint64_t frame, double time) {
    ENGINE_ASSERT(!inPhase_, "BeginFrame called from inside a routine");
    if (time < time_) {
        // The clock restarted from zero: what each seconds wait has waited so far carries over.
        for (Promise* root = seconds_.first; root != nullptr; root = root->run_.queueNext) {
            // Has to happen while time_ still holds the old clock. A wait made at 98 with the
            // clock at 100 becomes -2, so at 0.5 on the new clock it has waited 2.5 seconds.
            root->run_.waitTime -= time_;
        }
    }
    ++tick_;
    frame_ = frame;
    time_ = time;
    endOfFrameStarted_ = false;
}

void RoutineScheduler::ResumeFrameWaits() {
    ENGINE_ASSERT(!inPhase_, "routine phases do not nest");
    inPhase_ = true;
    // A routine resumed here may go on to a seconds or condition wait and land in a queue run just
    // below. Its waitTick is then the current tick, so IsDue turns it away until the next frame.
    RunQueue(nextFrame_, WaitKind::NextFrame);
    RunQueue(seconds_, WaitKind::Seconds);
    RunQueue(until_, WaitKind::Until);
    inPhase_ = false;
}

void RoutineScheduler::ResumeEndOfFrame() {
    ENGINE_ASSERT(!inPhase_, "routine phases do not nest");
    inPhase_ = true;
    // Set before the queue runs, so that a routine resumed here which waits for the end of frame
    // again is timed for the next tick. It stays set until BeginFrame.
    endOfFrameStarted_ = true;
    RunQueue(endOfFrame_, WaitKind::EndOfFrame);
    inPhase_ = false;
}

void RoutineScheduler::Clear() {
    // Stopping runs destructors, which may start routines again: go round until none is left.
    while (running_ > 0) {
        // By index, with the size read each turn: a destructor may start a routine and make slots_
        // grow.
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (Promise* root = slots_[i].routine) Stop(*root);
        }
    }
}

// Takes over the frame and runs it up to its first wait before returning, so the caller gets an
// empty handle when the routine ends within this call.
RoutineHandle RoutineScheduler::Start(RoutineOwner& owner, RoutineFrame frame) {
    Promise& root = frame.promise();
    if (frame.done()) {
        detail::DestroyChain(frame);
        return {};
    }
    uint32_t index = freeSlot_;
    if (index != kNoSlot) {
        freeSlot_ = slots_[index].nextFree;
    } else {
        try {
            slots_.emplace_back();
        } catch (...) {
            // Nothing else refers to the frame yet, so it has to be freed before the exception
            // leaves.
            detail::DestroyChain(frame);
            throw;
        }
        index = uint32_t(slots_.size() - 1);
    }
    slots_[index].routine = &root;
    // Made before Step, which may destroy root. The slot is looked up by index again afterwards,
    // because a routine started during the step can reallocate slots_.
    const RoutineHandle handle(index, slots_[index].generation);

    RoutineRun& run = root.run_;  // fresh: a frame is started at most once
    run.slot = index;
    run.owner = &owner;
    // Appended at the tail, so StopAll, which takes from the head, stops routines in the order
    // they were started.
    run.ownerPrev = owner.last_;
    (owner.last_ != nullptr ? owner.last_->run_.ownerNext : owner.first_) = &root;
    owner.last_ = &root;
    ++owner.count_;
    ++running_;

    Step(root);
    // Finished or stopped: the slot's generation has moved on (it may even hold a newer routine).
    return slots_[index].generation == handle.generation_ ? handle : RoutineHandle{};
}

void RoutineScheduler::Stop(Promise& root) noexcept {
    if (root.run_.stopped) return;
    // Set before anything is torn down: a destructor in the frame that stops this routine again
    // returns at the check above.
    root.run_.stopped = true;
    Detach(root);
    // A routine stopped from inside its own step (or condition) is destroyed when that returns.
    if (!root.run_.busy) detail::DestroyChain(root.Self());
}

// Stop unlinks the head before destroying it, so the list shrinks each turn; a routine that a
// destructor starts on this owner is stopped as well.
void RoutineScheduler::StopAll(RoutineOwner& owner) noexcept {
    while (owner.first_ != nullptr) Stop(*owner.first_);
}

// A handle may outlive its routine. Detach moves the slot's generation on, so an old handle finds
// null even when the slot has been reused.
RoutineScheduler::Promise* RoutineScheduler::Find(RoutineHandle handle) const noexcept {
    if (!handle || handle.slot_ >= slots_.size()) return nullptr;
    const Slot& slot = slots_[handle.slot_];
    return slot.generation == handle.generation_ ? slot.routine : nullptr;
}

void RoutineScheduler::Detach(Promise& root) noexcept {
    RoutineRun& run = root.run_;
    if (run.queue != nullptr) Unqueue(root);
    RoutineOwner* owner = run.owner;
    // No owner means already detached: the slot and the counts are given back once.
    if (owner == nullptr) return;
    (run.ownerPrev != nullptr ? run.ownerPrev->run_.ownerNext : owner->first_) = run.ownerNext;
    (run.ownerNext != nullptr ? run.ownerNext->run_.ownerPrev : owner->last_) = run.ownerPrev;
    run.ownerPrev = run.ownerNext = nullptr;
    run.owner = nullptr;
    --owner->count_;

    Slot& slot = slots_[run.slot];
    slot.routine = nullptr;
    // Generations start at 1 and skip 0 when they wrap: 4294967295 is followed by 1.
    if (++slot.generation == 0) slot.generation = 1;
    slot.nextFree = freeSlot_;
    freeSlot_ = run.slot;
    --running_;
}

void RoutineScheduler::Step(Promise& root) {
    detail::RunStep(root);
    const RoutineFrame frame = root.Self();
    // Logged before Detach, which clears the owner whose name the message uses.
    if (frame.done() && root.error_) LogFailure(root, root.error_);
    // Stopped during its own step: Stop has already detached it and left the frame to be destroyed
    // here.
    if (root.run_.stopped) {
        detail::DestroyChain(frame);
        return;
    }
    if (frame.done()) {
        root.run_.stopped = true;
        Detach(root);
        detail::DestroyChain(frame);
        return;
    }
    Enqueue(root);
}

void RoutineScheduler::Enqueue(Promise& root) {
    RoutineRun& run = root.run_;
    RoutineQueue* queue = nullptr;
    // The innermost routine made the wait, but the outermost one is linked into the queue.
    switch (root.leaf_.promise().wait_.kind) {
        case WaitKind::NextFrame:
            queue = &nextFrame_;
            run.waitTick = tick_;
            break;
        case WaitKind::Seconds:
            queue = &seconds_;
            run.waitTick = tick_;
            run.waitTime = time_;
            break;
        case WaitKind::Until:
            queue = &until_;
            run.waitTick = tick_;
            break;
        case WaitKind::EndOfFrame:
            queue = &endOfFrame_;
            // The frame whose end-of-frame phase it is due in.
            run.waitTick = endOfFrameStarted_ ? tick_ + 1 : tick_;
            break;
        default:
            break;
    }
    ENGINE_ASSERT(queue != nullptr, "a routine suspended without a wait");
    run.queue = queue;
    // Numbers only rise and entries join at the tail, so a queue is sorted by linkOrder and
    // RunQueue can end at the first entry past its limit.
    run.linkOrder = linkOrder_++;
    run.queuePrev = queue->last;
    run.queueNext = nullptr;
    (queue->last != nullptr ? queue->last->run_.queueNext : queue->first) = &root;
    queue->last = &root;
}

void RoutineScheduler::Unqueue(Promise& root) noexcept {
    RoutineRun& run = root.run_;
    if (cursor_ == &root) cursor_ = run.queueNext;
    (run.queuePrev != nullptr ? run.queuePrev->run_.queueNext : run.queue->first) = run.queueNext;
    (run.queueNext != nullptr ? run.queueNext->run_.queuePrev : run.queue->last) = run.queuePrev;
    run.queuePrev = run.queueNext = nullptr;
    run.queue = nullptr;
}

void RoutineScheduler::RunQueue(RoutineQueue& queue, WaitKind kind) {
    // Entries queued from here on were queued during this phase and are never due in it; stopping
    // the entry under the cursor moves the cursor on (see Unqueue).
    const uint64_t limit = linkOrder_;
    cursor_ = queue.first;
    while (cursor_ != nullptr && cursor_->run_.linkOrder < limit) {
        Promise& root = *cursor_;
        // Moved on before IsDue and Step, since either may destroy root.
        cursor_ = root.run_.queueNext;
        if (!IsDue(root, kind)) continue;
        // Unlinked first, because Step may put it at the tail of this same queue.
        Unqueue(root);
        Step(root);
    }
    cursor_ = nullptr;
}

bool RoutineScheduler::IsDue(Promise& root, WaitKind kind) {
    RoutineRun& run = root.run_;
    switch (kind) {
        case WaitKind::NextFrame:
            return run.waitTick < tick_;
        case WaitKind::Seconds:
            // The tick test holds even Seconds{0} back for a frame. Seconds{0.5f} made at time 10
            // is due from 10.49999 on.
            return run.waitTick < tick_ &&
                   time_ - run.waitTime >= double(root.leaf_.promise().wait_.seconds) - kSecondsEpsilon;
        case WaitKind::EndOfFrame:
            // Unlike the other waits, this one can be due in the tick it was made: made in tick 7
            // before the phase it has waitTick 7, made during the phase it has 8.
            return run.waitTick <= tick_;
        case WaitKind::Until:
            break;
        default:
            return false;
    }
    if (run.waitTick >= tick_) return false;
    // The condition is game code: it may stop this very routine, so its frame is held meanwhile.
    run.busy = true;
    bool ready = false;
    std::exception_ptr error;
    // An exception passing through here would leave busy, cursor_ and inPhase_ set, so it is kept
    // and ends this routine alone.
    try {
        ready = root.leaf_.promise().until_();
    } catch (...) {
        error = std::current_exception();
    }
    run.busy = false;
    if (error) LogFailure(root, error);
    // The condition stopped its own routine: Stop saw busy, detached it and left the frame to be
    // destroyed here.
    if (run.stopped) {
        detail::DestroyChain(root.Self());
        return false;
    }
    if (error) {
        Stop(root);
        return false;
    }
    return ready;
}

void RoutineScheduler::LogFailure(const Promise& root, const std::exception_ptr& error) const {
    std::string text = "routine";
    if (root.run_.owner != nullptr) {
        if (const std::string_view name = root.run_.owner->RoutineOwnerName(); !name.empty()) {
            text.append(" of '").append(name).append("'");
        }
    }
    text += " stopped by an exception: ";
    // What an exception_ptr holds is read by throwing it again.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text += e.what();
    } catch (...) {
        text += "unknown exception";
    }
    Log::Error(text);
}

}  // namespace engine
