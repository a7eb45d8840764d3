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

/// Call when a new object is made for `list`'s pool: every object made for a pool may come back
/// to it, so the room is made now, while cloning, and putting one back never grows the list.
template <class List>
void MakeRoomForOneMore(List& list) {
    list.reserve(list.capacity() + 1);
}

}  // namespace game
