// The one walk over an object's subtree: depth first, parents before children, children in
// their order. Iterative, so a tree of any depth takes no more native stack than a flat one;
// its explicit stacks are kept between walks, so steady play allocates nothing.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/scene/Transform.h"

namespace engine {

class SceneObject;

/// What the walk does after entering an object.
enum class WalkStep {
    Into,  ///< walk its children, then call `leave` on it
    Over,  ///< skip its subtree (no `leave` either)
    Stop,  ///< end the whole walk now
};

namespace detail {
struct WalkFrame {
    const Transform* node;
    int next;
};
/// A stack for one walk. Walks nest (a hook run by one starts another), so each nesting depth
/// has a stack of its own, kept for the next walk at that depth.
class WalkStack {
public:
    WalkStack();
    ~WalkStack();
    WalkStack(const WalkStack&) = delete;
    WalkStack& operator=(const WalkStack&) = delete;
    std::vector<WalkFrame>& frames() { return *frames_; }

private:
    std::vector<WalkFrame>* frames_;
};
}  // namespace detail

/// Visits `root` and its subtree: `enter(object)` returns a WalkStep; `leave(object)` runs once
/// an entered object's children are done (post order). Children are read afresh at every step,
/// so a hook that runs during the walk may add children (they are visited) or remove them.
/// `Object` is SceneObject or const SceneObject.
template <class Object, class Enter, class Leave>
void WalkTree(Object& root, Enter&& enter, Leave&& leave) {
    const WalkStep first = enter(root);
    if (first != WalkStep::Into) return;
    detail::WalkStack stack;
    std::vector<detail::WalkFrame>& frames = stack.frames();
    frames.push_back({&root.transform(), 0});
    while (!frames.empty()) {
        detail::WalkFrame& top = frames.back();
        const Transform* node = top.node;
        if (top.next < node->childCount()) {
            Object& child = node->GetChild(top.next++).gameObject();
            const WalkStep step = enter(child);
            if (step == WalkStep::Stop) return;
            if (step == WalkStep::Into) frames.push_back({&child.transform(), 0});
        } else {
            frames.pop_back();
            leave(static_cast<Object&>(node->gameObject()));
        }
    }
}

/// WalkTree without a `leave`.
template <class Object, class Enter>
void WalkTree(Object& root, Enter&& enter) {
    WalkTree(root, enter, [](Object&) {});
}

}  // namespace engine
