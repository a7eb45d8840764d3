// Generation-checked handle to a scene object or component.
// Tests false once its target is destroyed; dereferencing it then is an engine assertion naming the target.
#pragma once

#include <cstddef>
#include <typeinfo>

#include "engine/scene/Object.h"

namespace engine {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target && !target->IsInvalidated()) {
            index_ = target->HandleIndex();
            generation_ = target->HandleGeneration();
        }
    }
    Ref(T& target) : Ref(&target) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    /// The target, or nullptr once it is destroyed (or for an empty Ref).
    T* Get() const { return static_cast<T*>(detail::ResolveHandle(index_, generation_)); }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }

    /// True when both point at the same target (two dead Refs to one target stay equal).
    bool operator==(const Ref& other) const { return index_ == other.index_ && generation_ == other.generation_; }
    bool operator==(const T* other) const { return Get() == other; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

    void Reset() { index_ = generation_ = 0; }

private:
    T* Checked() const {
        T* target = Get();
        if (!target) detail::DeadHandle(index_, generation_, typeid(T).name());
        return target;
    }

    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace engine
