// A callable stored inside the object itself. Routine waits keep one per frame, so it must never
// allocate: a callable that does not fit is a compile error, not a hidden heap block.
#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/core/Assert.h"

namespace engine {

template <class Signature, std::size_t Capacity>
class InlineFunction;

/// Move-only `R(Args...)` callable held in `Capacity` bytes; moving leaves the source empty.
template <class R, class... Args, std::size_t Capacity>
class InlineFunction<R(Args...), Capacity> {
    template <class F>
    static constexpr bool kAccepts =
        !std::is_same_v<std::remove_cvref_t<F>, InlineFunction> &&
        !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> && std::is_invocable_r_v<R, std::decay_t<F>&, Args...>;

public:
    InlineFunction() noexcept = default;
    InlineFunction(std::nullptr_t) noexcept {}

    /// Stores `f`; fails to compile when it is too big, over-aligned or may throw when moved.
    template <class F>
    // NOLINTNEXTLINE(bugprone-forwarding-reference-overload): kAccepts excludes InlineFunction itself
    requires kAccepts<F> InlineFunction(F&& f)
    noexcept(std::is_nothrow_constructible_v<std::decay_t<F>, F>) {
        using T = std::decay_t<F>;
        static_assert(sizeof(T) <= Capacity, "callable too big for this InlineFunction: capture less");
        static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned callable");
        static_assert(std::is_nothrow_move_constructible_v<T>, "callable must not throw when moved");
        if constexpr (std::is_pointer_v<T> || std::is_member_pointer_v<T>) {
            if (f == nullptr) return;
        }
        ::new (static_cast<void*>(storage_)) T(std::forward<F>(f));
        ops_ = &kOps<T>;
    }

    InlineFunction(InlineFunction&& other) noexcept { TakeFrom(other); }
    InlineFunction& operator=(InlineFunction&& other) noexcept {
        if (this != &other) {
            Reset();
            TakeFrom(other);
        }
        return *this;
    }
    InlineFunction& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }
    InlineFunction(const InlineFunction&) = delete;
    InlineFunction& operator=(const InlineFunction&) = delete;
    ~InlineFunction() { Reset(); }

    explicit operator bool() const noexcept { return ops_ != nullptr; }

    /// Calls the stored callable; calling an empty one is a programming error.
    R operator()(Args... args) const {
        ENGINE_ASSERT(ops_ != nullptr, "called an empty InlineFunction");
        return ops_->invoke(storage_, std::forward<Args>(args)...);
    }

    /// Destroys the stored callable (and what it captured) now.
    void Reset() noexcept {
        if (ops_ != nullptr) {
            ops_->destroy(storage_);
            ops_ = nullptr;
        }
    }

private:
    struct Ops {
        R (*invoke)(void*, Args&&...);
        void (*relocate)(void* from, void* to) noexcept;
        void (*destroy)(void*) noexcept;
    };

    template <class T>
    static R Invoke(void* object, Args&&... args) {
        if constexpr (std::is_void_v<R>) {
            std::invoke(*static_cast<T*>(object), std::forward<Args>(args)...);
        } else {
            return std::invoke(*static_cast<T*>(object), std::forward<Args>(args)...);
        }
    }
    template <class T>
    static void Relocate(void* from, void* to) noexcept {
        ::new (to) T(std::move(*static_cast<T*>(from)));
        static_cast<T*>(from)->~T();
    }
    template <class T>
    static void Destroy(void* object) noexcept {
        static_cast<T*>(object)->~T();
    }
    template <class T>
    static constexpr Ops kOps{&Invoke<T>, &Relocate<T>, &Destroy<T>};

    void TakeFrom(InlineFunction& other) noexcept {
        if (other.ops_ != nullptr) {
            other.ops_->relocate(other.storage_, storage_);
            ops_ = std::exchange(other.ops_, nullptr);
        }
    }

    alignas(std::max_align_t) mutable std::byte storage_[Capacity];
    const Ops* ops_ = nullptr;
};

}  // namespace engine
