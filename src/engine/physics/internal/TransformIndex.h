// The collision world's bodies by their transform, so that a changed transform finds its
// colliders without looking at its components (CollisionSync.cpp).
#pragma once

#ifndef RUNNER_INSIDE_PHYSICS
#error "internal to the physics module"
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {
class Transform;
}

namespace engine::detail {

/// Bodies (`B`, with `const Transform* transform` and `B* nextOnTransform`) by transform: open
/// addressing with linear probing, at most half full. It grows with the world and never shrinks,
/// so steady play allocates nothing.
template <class B>
class TransformIndex {
public:
    /// The first of the bodies in the index on `t` (then `nextOnTransform`), or null.
    B* Find(const Transform* t) const {
        if (slots_.empty()) return nullptr;
        for (size_t i = Home(t);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& s = slots_[i];
            if (s.key == t) return s.first;
            if (!s.key) return nullptr;
        }
    }

    void Add(B& b) {
        if (2 * (used_ + 1) > slots_.size()) Grow();
        size_t i = Home(b.transform);
        while (slots_[i].key && slots_[i].key != b.transform) i = (i + 1) & (slots_.size() - 1);
        Slot& s = slots_[i];
        if (!s.key) {
            s.key = b.transform;
            ++used_;
        }
        b.nextOnTransform = s.first;
        s.first = &b;
    }

    /// `b` must be in the index.
    void Remove(B& b) {
        const size_t mask = slots_.size() - 1;
        size_t i = Home(b.transform);
        while (slots_[i].key != b.transform) i = (i + 1) & mask;
        B** link = &slots_[i].first;
        while (*link != &b) link = &(*link)->nextOnTransform;
        *link = b.nextOnTransform;
        b.nextOnTransform = nullptr;
        if (slots_[i].first) return;
        // Backward-shift deletion: later entries of the probe run move up, so that no search stops
        // early at the freed slot and no tombstones build up.
        slots_[i] = Slot{};
        --used_;
        for (size_t j = (i + 1) & mask; slots_[j].key; j = (j + 1) & mask) {
            // Entry j may fill the hole at i unless its home lies cyclically in (i, j].
            if (((j - Home(slots_[j].key)) & mask) >= ((j - i) & mask)) {
                slots_[i] = slots_[j];
                slots_[j] = Slot{};
                i = j;
            }
        }
    }

    /// Room for `count` transforms without growing.
    void Reserve(size_t count) {
        while (slots_.size() < 2 * count) Grow();
    }

private:
    struct Slot {
        const Transform* key = nullptr;
        B* first = nullptr;
    };

    size_t Home(const Transform* t) const {
        // Fibonacci hashing: transforms are heap blocks, whose low bits say little.
        const uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(t)) * 0x9e3779b97f4a7c15ull;
        return size_t(h >> 32) & (slots_.size() - 1);
    }

    void Grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.resize(std::max<size_t>(64, 2 * old.size()));
        for (const Slot& s : old) {
            if (!s.key) continue;
            size_t i = Home(s.key);
            while (slots_[i].key) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_;
    size_t used_ = 0;
};

}  // namespace engine::detail
