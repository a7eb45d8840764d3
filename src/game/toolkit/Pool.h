// The game's pools of scene objects: lists of Refs that objects are put back on when they are
// done, taken from the front. The lists stay plain designer-visible fields; this is the one way
// to take from them.
#pragma once

#include <vector>

#include "engine/scene/Ref.h"

namespace game {

/// Takes the front entry whose object is still alive off `list`, dropping the dead ones before
/// it (destroyed by something else while pooled). Null when none is left: the caller clones.
template <class T>
T* TakeFront(std::vector<engine::Ref<T>>& list) {
    T* taken = nullptr;
    while (!list.empty() && !taken) {
        taken = list.front().Get();
        list.erase(list.begin());
    }
    return taken;
}

}  // namespace game
