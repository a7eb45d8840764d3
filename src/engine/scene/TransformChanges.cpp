#include "engine/scene/TransformChanges.h"

#include <algorithm>

#include "engine/scene/Transform.h"

namespace engine {

TransformChanges::Reader TransformChanges::AddReader() {
    cursors_.push_back(entries_.size());
    Settle();
    return Reader(cursors_.size() - 1);
}

void TransformChanges::Settle() {
    nearest_ = *std::min_element(cursors_.begin(), cursors_.end());
    furthest_ = *std::max_element(cursors_.begin(), cursors_.end());
}

bool TransformChanges::Record(Transform& t) {
    if (nearest_ == entries_.size() && !entries_.empty()) {
        // Every reader has seen everything: start over instead of growing.
        entries_.clear();
        std::fill(cursors_.begin(), cursors_.end(), 0);
        nearest_ = furthest_ = 0;
        ++epoch_;
    }
    if (t.changeEpoch_ == epoch_) {
        // No reader has passed it yet: it (and, as it was recorded with them, its descendants)
        // will be seen by all of them.
        if (t.changeSlot_ >= furthest_) return false;
        entries_[t.changeSlot_] = nullptr;
    }
    t.changeEpoch_ = epoch_;
    t.changeSlot_ = uint32_t(entries_.size());
    entries_.push_back(&t);
    return true;
}

void TransformChanges::Forget(Transform& t) {
    if (t.changeEpoch_ == epoch_) entries_[t.changeSlot_] = nullptr;
    t.changeEpoch_ = 0;
}

}  // namespace engine
