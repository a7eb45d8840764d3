// The frame's touching pairs with a trigger in them, found by our own sweep along the run axis (z):
// colliders that moved, changed or joined since the last report are swept against each other and
// against the still ones, kept sorted by where they begin. Pairs of two untouched colliders are
// carried over as they were; the new ones are radix-sorted by key and merged in, and the result
// is diffed with the last report for enter / stay.
#include "PairFinder.h"

#include <algorithm>
#include <cstring>

namespace engine::detail {
namespace {

// Colliders longer than this along z would widen every still collider's search window; they are
// kept apart and tested against every mover.
constexpr float kLong = 8.0f;
// Below this many entries a comparison sort beats counting digits.
constexpr size_t kRadixFrom = 64;

/// Orders floats as their bit patterns then order as unsigned numbers.
uint32_t SortKey(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return (u & 0x80000000u) ? ~u : u | 0x80000000u;
}

/// Least significant digit first radix sort by an unsigned key of up to 8 bytes; digits that are
/// the same throughout are skipped.
template <class T, class KeyOf>
void RadixSort(std::vector<T>& v, std::vector<T>& scratch, KeyOf keyOf, int bytes) {
    const size_t n = v.size();
    if (n < kRadixFrom) {
        std::sort(v.begin(), v.end(), [&](const T& x, const T& y) { return keyOf(x) < keyOf(y); });
        return;
    }
    // Only digits in which some keys differ need a pass (pair keys use few of their bits).
    const uint64_t first = keyOf(v[0]);
    uint64_t differ = 0;
    for (const T& x : v) differ |= keyOf(x) ^ first;
    int digits[8], count = 0;
    for (int d = 0; d < bytes; ++d)
        if ((differ >> (8 * d)) & 0xff) digits[count++] = d;
    uint32_t counts[8][256] = {};
    for (const T& x : v) {
        const uint64_t k = keyOf(x);
        for (int i = 0; i < count; ++i) ++counts[i][(k >> (8 * digits[i])) & 0xff];
    }
    scratch.resize(n);
    for (int i = 0; i < count; ++i) {
        const int d = digits[i];
        uint32_t* c = counts[i];
        uint32_t sum = 0;
        for (int i = 0; i < 256; ++i) {
            const uint32_t here = c[i];
            c[i] = sum;
            sum += here;
        }
        for (const T& x : v) scratch[c[(keyOf(x) >> (8 * d)) & 0xff]++] = x;
        v.swap(scratch);
    }
}

/// Room for half as much again as this frame needed, so that a busier frame later on does not
/// allocate.
template <class T>
void KeepRoom(std::vector<T>& v, size_t needed) {
    if (v.capacity() < needed + needed / 2) v.reserve(2 * needed + 16);
}

/// A pair is worth a look when one side is a trigger and their layers meet; both are cheaper
/// than any box or shape test.
bool MayPair(const std::array<uint32_t, 32>& meets, const SweepEntry& a, const SweepEntry& b) {
    return (a.trigger || b.trigger) && (meets[a.layer] >> b.layer & 1u);
}

bool OverlapXY(const SweepEntry& a, const SweepEntry& b) {
    return a.loX <= b.hiX && b.loX <= a.hiX && a.loY <= b.hiY && b.loY <= a.hiY;
}

SweepEntry EntryOf(const Placed& p, uint32_t id) {
    return {p.lo.z, p.hi.z, p.lo.x, p.hi.x, p.lo.y, p.hi.y, id, p.trigger, p.layer};
}

}  // namespace

std::array<uint32_t, 32>& LayerMatrix() {
    static std::array<uint32_t, 32> matrix = [] {
        std::array<uint32_t, 32> all;
        all.fill(0xffffffffu);
        return all;
    }();
    return matrix;
}

void PairFinder::UpdateStill() {
    const std::vector<Placed>& placed = *placed_;
    const uint64_t round = reports_;
    // Whatever was touched this round may have moved: out of the still lists.
    bool anyLeaves = false;
    for (uint32_t id : touched_)
        if (inStill_[id]) {
            anyLeaves = true;
            break;
        }
    if (anyLeaves) {
        stillReach_ = 0.0f;
        size_t kept = 0;
        for (const SweepEntry& e : still_) {
            if (touchedAt_[e.id] == round) {
                inStill_[e.id] = 0;
                continue;
            }
            stillReach_ = std::max(stillReach_, e.hiZ - e.loZ);
            still_[kept++] = e;
        }
        still_.resize(kept);
        std::erase_if(longStill_, [&](uint32_t id) {
            if (touchedAt_[id] != round) return false;
            inStill_[id] = 0;
            return true;
        });
    }
    // What was touched in the last round and not in this one has settled.
    stillAdded_.clear();
    for (uint32_t id : lastTouched_) {
        if (touchedAt_[id] == round || !placed[id].live || inStill_[id]) continue;
        inStill_[id] = 1;
        const Placed& p = placed[id];
        if (p.hi.z - p.lo.z > kLong) {
            longStill_.push_back(id);
            continue;
        }
        stillAdded_.push_back(EntryOf(p, id));
        stillReach_ = std::max(stillReach_, p.hi.z - p.lo.z);
    }
    if (stillAdded_.empty()) return;
    RadixSort(
        stillAdded_, stillScratch_, [](const SweepEntry& e) { return uint64_t(SortKey(e.loZ)); }, 4);
    stillScratch_.resize(still_.size() + stillAdded_.size());
    std::merge(still_.begin(), still_.end(), stillAdded_.begin(), stillAdded_.end(), stillScratch_.begin(),
               [](const SweepEntry& a, const SweepEntry& b) { return a.loZ < b.loZ; });
    still_.swap(stillScratch_);
}

void PairFinder::FindNewPairs() {
    const std::vector<Placed>& placed = *placed_;
    const std::vector<Member>& members = *members_;
    moving_.clear();
    for (uint32_t id : touched_)
        if (placed[id].live) moving_.push_back(EntryOf(placed[id], id));
    RadixSort(
        moving_, movingScratch_, [](const SweepEntry& e) { return uint64_t(SortKey(e.loZ)); }, 4);

    const std::array<uint32_t, 32>& meets = LayerMatrix();
    found_.clear();
    candidates_ = 0;
    auto consider = [this, &members](uint32_t a, uint32_t b) {
        ++candidates_;
        if (!Touching(a, b)) return;
        uint32_t oa = members[a].order, ob = members[b].order;
        if (oa > ob) {
            std::swap(a, b);
            std::swap(oa, ob);
        }
        found_.push_back({uint64_t(oa) << 32 | ob, a, b});
    };

    // Movers among themselves: each pair once, from the one that begins first.
    for (size_t i = 0; i < moving_.size(); ++i) {
        const SweepEntry& m = moving_[i];
        for (size_t j = i + 1; j < moving_.size() && moving_[j].loZ <= m.hiZ; ++j) {
            const SweepEntry& o = moving_[j];
            if (MayPair(meets, m, o) && OverlapXY(m, o)) consider(m.id, o.id);
        }
    }
    // Movers against the still ones: nothing that begins more than the longest still collider
    // before a mover can reach it, and the window only moves forward.
    size_t start = 0;
    for (const SweepEntry& m : moving_) {
        while (start < still_.size() && still_[start].loZ < m.loZ - stillReach_) ++start;
        for (size_t k = start; k < still_.size() && still_[k].loZ <= m.hiZ; ++k) {
            const SweepEntry& s = still_[k];
            if (s.hiZ >= m.loZ && MayPair(meets, m, s) && OverlapXY(m, s)) consider(m.id, s.id);
        }
        for (uint32_t id : longStill_) {
            const Placed& p = placed[id];
            const SweepEntry e = EntryOf(p, id);
            if (MayPair(meets, m, e) && p.lo.z <= m.hiZ && m.loZ <= p.hi.z && OverlapXY(m, e)) consider(m.id, id);
        }
    }
}

void PairFinder::Grow(size_t count) {
    if (touchedAt_.size() >= count) return;
    touchedAt_.resize(count, 0);
    inStill_.resize(count, 0);
}

void PairFinder::Touch(uint32_t id) {
    if (touchedAt_[id] == Round()) return;
    touchedAt_[id] = Round();
    touched_.push_back(id);
}

bool PairFinder::Touching(uint32_t a, uint32_t b) const {
    const Placed& pa = (*placed_)[a];
    const Placed& pb = (*placed_)[b];
    if (pa.kind == Collider::Kind::Mesh || pb.kind == Collider::Kind::Mesh) return meshTest_(context_, a, b);
    return ShapesTouch(pa, pb, kTouching);
}

const std::vector<TriggerPair>& PairFinder::Find(const std::vector<Placed>& placed, const std::vector<Member>& members,
                                                 MeshTest meshTest, void* context) {
    placed_ = &placed;
    members_ = &members;
    meshTest_ = meshTest;
    context_ = context;
    ++reports_;
    const uint64_t round = reports_;

    // Neither side moved, changed or left: the pair stands as it was.
    current_.clear();
    for (const PairRecord& p : previous_)
        if (touchedAt_[p.a] != round && touchedAt_[p.b] != round) current_.push_back(p);
    UpdateStill();
    FindNewPairs();
    RadixSort(
        found_, foundScratch_, [](const PairRecord& p) { return p.key; }, 8);
    // Sorted by join order, which stays put while colliders come and go: the report order.
    foundScratch_.resize(current_.size() + found_.size());
    std::merge(current_.begin(), current_.end(), found_.begin(), found_.end(), foundScratch_.begin(),
               [](const PairRecord& x, const PairRecord& y) { return x.key < y.key; });
    current_.swap(foundScratch_);

    pairs_.clear();
    size_t last = 0;
    for (const PairRecord& p : current_) {
        while (last < previous_.size() && previous_[last].key < p.key) ++last;
        const Member& a = members[p.a];
        const Member& b = members[p.b];
        // The same two colliders touched at the last report, and neither has left since.
        const bool lasted = last < previous_.size() && previous_[last].key == p.key && a.joinedAt + 1 < reports_ &&
                            b.joinedAt + 1 < reports_;
        TriggerPair& out = pairs_.emplace_back();
        out.first = a.collider;
        out.second = b.collider;
        out.firstMembership = a.membership;
        out.secondMembership = b.membership;
        out.entered = !lasted;
    }
    previous_.swap(current_);
    lastTouched_.swap(touched_);
    touched_.clear();
    const size_t pairCount = std::max(previous_.size(), found_.size());
    for (auto* v : {&previous_, &current_, &found_, &foundScratch_}) KeepRoom(*v, pairCount);
    KeepRoom(pairs_, pairCount);
    for (auto* v : {&moving_, &movingScratch_}) KeepRoom(*v, moving_.size());
    KeepRoom(touched_, lastTouched_.size());
    KeepRoom(lastTouched_, lastTouched_.size());
    return pairs_;
}

}  // namespace engine::detail
