// The frame's touching pairs with a trigger in them, found by our own sweep along the run axis (z):
// colliders that moved, changed or joined since the last report are swept against each other and
// against the still ones, kept sorted by where they begin. Pairs of two untouched colliders are
// carried over as they were; the new ones are radix-sorted by key and merged in, and the result
// is diffed with the last report for enter / stay.
#include "PairFinder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "engine/core/Assert.h"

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

/// Past the room made while colliders were created (`room`), a frame that needed more leaves
/// half as much again, so that the next one as busy does not allocate.
template <class T>
void KeepRoom(std::vector<T>& v, size_t needed, size_t room) {
    if (needed > room && v.capacity() < needed + needed / 2) v.reserve(2 * needed + 16);
}

/// A still list holds its live entries and gaps up to a quarter of its length and 8 more.
size_t StillRoom(size_t count) { return count + count / 2 + 16; }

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

namespace {

/// Sorts by where each entry begins along z. The keys are sorted, with each entry's place, and
/// the entries moved once at the end: far less to shuffle than the entries themselves.
void SortByLoZ(std::vector<SweepEntry>& v, std::vector<SweepEntry>& scratch, std::vector<uint64_t>& keys,
               std::vector<uint64_t>& keyScratch) {
    const size_t n = v.size();
    keys.resize(n);
    for (size_t i = 0; i < n; ++i) keys[i] = uint64_t(SortKey(v[i].loZ)) << 32 | uint64_t(i);
    // Keys have few digits alike (positions all over the track): a comparison sort wins longer.
    if (n < 8 * kRadixFrom)
        std::sort(keys.begin(), keys.end());
    else
        RadixSort(
            keys, keyScratch, [](uint64_t k) { return k >> 32; }, 4);
    scratch.resize(n);
    for (size_t i = 0; i < n; ++i) scratch[i] = v[size_t(keys[i] & 0xffffffffu)];
    v.swap(scratch);
}

/// Spreads the 32 bits of `v` to the even bits of the result.
uint64_t Spread(uint32_t v) {
    uint64_t x = v;
    x = (x | x << 16) & 0x0000ffff0000ffffull;
    x = (x | x << 8) & 0x00ff00ff00ff00ffull;
    x = (x | x << 4) & 0x0f0f0f0f0f0f0f0full;
    x = (x | x << 2) & 0x3333333333333333ull;
    x = (x | x << 1) & 0x5555555555555555ull;
    return x;
}

// Marks an id held in the long list rather than a sorted one.
constexpr uint8_t kLongList = 0xff;
// The id of a gap left in a still list.
constexpr uint32_t kGap = 0xffffffffu;

}  // namespace

void PairFinder::UpdateStill() {
    TakeFromStill();
    AddToStill();
}

void PairFinder::TakeFromStill() {
    const uint64_t round = reports_;
    // Whatever was touched this round may have moved: out of the still lists. Each leaving entry
    // is found by where it began and left as a gap.
    bool longLeaves = false;
    uint64_t changed = 0;
    for (uint32_t id : touched_) {
        if (!inStill_[id]) continue;
        inStill_[id] = 0;
        if (stillList_[id] == kLongList) {
            longLeaves = true;
            continue;
        }
        StillList& list = still_[stillList_[id]];
        std::vector<SweepEntry>& entries = list.entries;
        auto at = std::lower_bound(entries.begin(), entries.end(), stillLoZ_[id],
                                   [](const SweepEntry& e, float z) { return e.loZ < z; });
        while (at != entries.end() && at->id != id) ++at;
        ENGINE_ASSERT(at != entries.end(), "a still collider is missing from its list");
        if (at->hiZ - at->loZ == list.reach) --list.atReach;
        at->hiZ = -std::numeric_limits<float>::infinity();
        at->id = kGap;
        ++list.gaps;
        changed |= uint64_t(1) << stillList_[id];
    }
    if (longLeaves) std::erase_if(longStill_, [&](uint32_t id) { return touchedAt_[id] == round; });
    for (; changed; changed &= changed - 1) {
        const int li = std::countr_zero(changed);
        StillList& list = still_[size_t(li)];
        std::vector<SweepEntry>& e = list.entries;
        if (list.gaps > e.size() / 4 + 8 || list.gaps == e.size()) {
            std::erase_if(e, [](const SweepEntry& x) { return x.id == kGap; });
            list.gaps = 0;
        }
        if (e.empty()) stillFilled_ &= ~(uint64_t(1) << li);
        if (list.atReach == 0) {
            // The longest one left: the next longest is found again (a gap is never longest).
            list.reach = 0.0f;
            for (const SweepEntry& x : e) {
                const float length = x.hiZ - x.loZ;
                if (length > list.reach) {
                    list.reach = length;
                    list.atReach = 0;
                }
                if (length == list.reach && x.id != kGap) ++list.atReach;
            }
        }
    }
}

void PairFinder::AddToStill() {
    const std::vector<Placed>& placed = *placed_;
    const uint64_t round = reports_;
    // What was touched in the last round and not in this one has settled.
    stillAdded_.clear();
    for (uint32_t id : lastTouched_) {
        if (touchedAt_[id] == round || !placed[id].live || inStill_[id]) continue;
        inStill_[id] = 1;
        const Placed& p = placed[id];
        if (p.hi.z - p.lo.z > kLong) {
            longStill_.push_back(id);
            stillList_[id] = kLongList;
            continue;
        }
        const SweepEntry e = EntryOf(p, id);
        stillList_[id] = uint8_t(ListOf(e));
        stillLoZ_[id] = e.loZ;
        stillAdded_.push_back(e);
    }
    if (stillAdded_.empty()) return;
    SortByLoZ(stillAdded_, stillScratch_, sortKeys_, sortScratch_);
    // Into runs by list, each still in order (a stable counting pass), then each run merged in.
    uint32_t starts[kStillLists + 1] = {};
    for (const SweepEntry& e : stillAdded_) ++starts[ListOf(e) + 1];
    for (int li = 0; li < kStillLists; ++li) starts[li + 1] += starts[li];
    stillScratch_.resize(stillAdded_.size());
    {
        uint32_t at[kStillLists];
        std::copy(starts, starts + kStillLists, at);
        for (const SweepEntry& e : stillAdded_) stillScratch_[at[ListOf(e)]++] = e;
    }
    stillAdded_.swap(stillScratch_);
    for (int li = 0; li < kStillLists; ++li) {
        if (starts[li] == starts[li + 1]) continue;
        StillList& list = still_[size_t(li)];
        const auto first = stillAdded_.begin() + ptrdiff_t(starts[li]);
        const auto last = stillAdded_.begin() + ptrdiff_t(starts[li + 1]);
        for (auto it = first; it != last; ++it) {
            const float length = it->hiZ - it->loZ;
            if (length > list.reach) {
                list.reach = length;
                list.atReach = 0;
            }
            if (length == list.reach) ++list.atReach;
        }
        const auto byLoZ = [](const SweepEntry& a, const SweepEntry& b) { return a.loZ < b.loZ; };
        if (last - first <= 8) {
            // A few settle at a time (a recycled piece at the far end): each slides into place.
            for (auto it = first; it != last; ++it)
                list.entries.insert(std::upper_bound(list.entries.begin(), list.entries.end(), *it, byLoZ), *it);
        } else {
            // Merged aside and copied back rather than swapped: each list keeps the room it was
            // given, and the scratch list its own.
            stillScratch_.resize(list.entries.size() + size_t(last - first));
            std::merge(list.entries.begin(), list.entries.end(), first, last, stillScratch_.begin(), byLoZ);
            list.entries.assign(stillScratch_.begin(), stillScratch_.end());
        }
        stillFilled_ |= uint64_t(1) << li;
    }
}

void PairFinder::FindNewPairs() {
    const std::vector<Placed>& placed = *placed_;
    const std::vector<Member>& members = *members_;
    moving_.clear();
    for (uint32_t id : touched_)
        if (placed[id].live) moving_.push_back(EntryOf(placed[id], id));
    SortByLoZ(moving_, movingScratch_, sortKeys_, sortScratch_);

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
    // Movers against the still ones, only in the lists whose layer meets the mover's and which
    // hold a trigger if the mover is none: nothing that begins more than the list's longest
    // collider before a mover can reach it, and each list's window only moves forward.
    size_t start[kStillLists] = {};
    for (const SweepEntry& m : moving_) {
        const uint64_t layers = Spread(meets[m.layer]);
        for (uint64_t lists = ((layers << 1) | (m.trigger ? layers : 0)) & stillFilled_; lists; lists &= lists - 1) {
            const int li = std::countr_zero(lists);
            const StillList& list = still_[size_t(li)];
            const std::vector<SweepEntry>& e = list.entries;
            size_t& from = start[li];
            while (from < e.size() && e[from].loZ < m.loZ - list.reach) ++from;
            for (size_t k = from; k < e.size() && e[k].loZ <= m.hiZ; ++k) {
                const SweepEntry& s = e[k];
                if (s.hiZ >= m.loZ && OverlapXY(m, s)) consider(m.id, s.id);
            }
        }
        for (uint32_t id : longStill_) {
            const Placed& p = placed[id];
            const SweepEntry e = EntryOf(p, id);
            if (MayPair(meets, m, e) && p.lo.z <= m.hiZ && m.loZ <= p.hi.z && OverlapXY(m, e)) consider(m.id, id);
        }
    }
}

void PairFinder::Reserve(size_t count) {
    room_ = std::max(room_, count);
    for (auto* v : {&touchedAt_, &stillLeaving_, &sortKeys_, &sortScratch_}) v->reserve(count);
    for (auto* v : {&inStill_, &stillList_}) v->reserve(count);
    for (auto* v : {&touched_, &lastTouched_, &longStill_}) v->reserve(count);
    for (auto* v : {&stillScratch_, &stillAdded_, &moving_, &movingScratch_}) v->reserve(count);
    stillLoZ_.reserve(count);
    // Pairs grow as a frame finds them: room for as many as `count` (twice the colliders that
    // exist), so that the busiest moment of a run does not allocate the first time it comes.
    for (auto* v : {&previous_, &current_, &found_, &foundScratch_}) v->reserve(count);
    pairs_.reserve(count);
    // A list of a layer that has held colliders can come to hold them all (and its gaps).
    for (StillList& list : still_)
        if (list.entries.capacity() > 0) list.entries.reserve(StillRoom(count));
}

void PairFinder::ReserveList(int layer, bool trigger, size_t count) {
    if (layer < 0 || 2 * layer + 1 >= kStillLists) return;
    std::vector<SweepEntry>& entries = still_[size_t(2 * layer + (trigger ? 1 : 0))].entries;
    if (entries.capacity() < StillRoom(count)) entries.reserve(StillRoom(count));
}

void PairFinder::Grow(size_t count) {
    if (touchedAt_.size() >= count) return;
    touchedAt_.resize(count, 0);
    inStill_.resize(count, 0);
    stillLoZ_.resize(count, 0.0f);
    stillList_.resize(count, 0);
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
    for (auto* v : {&previous_, &current_, &found_, &foundScratch_}) KeepRoom(*v, pairCount, room_);
    KeepRoom(pairs_, pairCount, room_);
    for (auto* v : {&moving_, &movingScratch_}) KeepRoom(*v, moving_.size(), room_);
    for (auto* v : {&sortKeys_, &sortScratch_}) KeepRoom(*v, moving_.size(), room_);
    KeepRoom(touched_, lastTouched_.size(), room_);
    KeepRoom(lastTouched_, lastTouched_.size(), room_);
    return pairs_;
}

}  // namespace engine::detail
