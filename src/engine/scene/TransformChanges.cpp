#include "engine/scene/TransformChanges.h"

#include <algorithm>

#include "engine/scene/Transform.h"

namespace engine {

TransformChanges::Reader TransformChanges::AddReader() {
    ++readers_;
    auto gone = std::find(cursors_.begin(), cursors_.end(), kGone);
    if (gone == cursors_.end()) gone = cursors_.insert(cursors_.end(), kGone);
    *gone = entries_.size();
    Settle();
    return Reader(gone - cursors_.begin());
}

void TransformChanges::RemoveReader(Reader reader) {
    if (cursors_[reader] == kGone) return;
    cursors_[reader] = kGone;
    --readers_;
    Settle();
}

void TransformChanges::Settle() {
    nearest_ = entries_.size();
    furthest_ = 0;
    for (size_t c : cursors_) {
        if (c == kGone) continue;
        nearest_ = std::min(nearest_, c);
        furthest_ = std::max(furthest_, c);
    }
}

bool TransformChanges::Record(Transform& t) {
    if (nearest_ == entries_.size() && !entries_.empty()) {
        // Every reader has seen everything: start over instead of growing.
        entries_.clear();
        for (size_t& c : cursors_)
            if (c != kGone) c = 0;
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
