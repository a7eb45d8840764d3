// A pointer into another component: to a record it holds (a field, or an element of a list it
// never resizes). Tied to that holder through a Ref, it reads null once the holder is destroyed,
// so a component may point into one that dies before it.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {

template <class R>
class RecordPtr {
public:
    RecordPtr() = default;
    /// `record` must stay where it is for as long as `holder` lives.
    RecordPtr(R* record, Component& holder) : record_(record), holder_(&holder) {}

    /// The record, or null when none was set or its holder is destroyed.
    R* Get() const { return holder_ ? record_ : nullptr; }
    R* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { *this = RecordPtr(); }

private:
    R* record_ = nullptr;
    Ref<Component> holder_;
};

}  // namespace engine
