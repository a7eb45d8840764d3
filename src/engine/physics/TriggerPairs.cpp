// The frame's touching pairs with a trigger in them, found by our own sweep along the run axis (z):
// colliders that moved, changed or joined since the last report are swept against each other and
// against the still ones, kept sorted by where they begin. Pairs of two untouched colliders are
// carried over as they were; the new ones are radix-sorted by key and merged in, and the result
// is diffed with the last report for enter / stay.
#include <algorithm>
#include <cstring>

#include "engine/physics/Collider.h"
#include "engine/physics/CollisionWorldImpl.h"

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

bool OverlapXY(const StillEntry& a, const StillEntry& b) {
    return a.loX <= b.hiX && b.loX <= a.hiX && a.loY <= b.hiY && b.loY <= a.hiY;
}

StillEntry EntryOf(const Placed& p, uint32_t id) {
    return {p.lo.z, p.hi.z, p.lo.x, p.hi.x, p.lo.y, p.hi.y, id, p.trigger};
}

}  // namespace

void CollisionWorld::Impl::UpdateStill() {
    const uint64_t round = reports;
    // Whatever was touched this round may have moved: out of the still lists.
    bool anyLeaves = false;
    for (uint32_t id : touched)
        if (inStill[id]) {
            anyLeaves = true;
            break;
        }
    if (anyLeaves) {
        stillReach = 0.0f;
        size_t kept = 0;
        for (const StillEntry& e : still) {
            if (touchedAt[e.id] == round) {
                inStill[e.id] = 0;
                continue;
            }
            stillReach = std::max(stillReach, e.hiZ - e.loZ);
            still[kept++] = e;
        }
        still.resize(kept);
        std::erase_if(longStill, [&](uint32_t id) {
            if (touchedAt[id] != round) return false;
            inStill[id] = 0;
            return true;
        });
    }
    // What was touched in the last round and not in this one has settled.
    stillAdded.clear();
    for (uint32_t id : lastTouched) {
        if (touchedAt[id] == round || !bodies[id] || !placed[id].live || inStill[id]) continue;
        inStill[id] = 1;
        const Placed& p = placed[id];
        if (p.hi.z - p.lo.z > kLong) {
            longStill.push_back(id);
            continue;
        }
        stillAdded.push_back(EntryOf(p, id));
        stillReach = std::max(stillReach, p.hi.z - p.lo.z);
    }
    if (stillAdded.empty()) return;
    RadixSort(
        stillAdded, stillScratch, [](const StillEntry& e) { return uint64_t(SortKey(e.loZ)); }, 4);
    stillScratch.resize(still.size() + stillAdded.size());
    std::merge(still.begin(), still.end(), stillAdded.begin(), stillAdded.end(), stillScratch.begin(),
               [](const StillEntry& a, const StillEntry& b) { return a.loZ < b.loZ; });
    still.swap(stillScratch);
}

void CollisionWorld::Impl::FindNewPairs() {
    moving.clear();
    for (uint32_t id : touched)
        if (placed[id].live) moving.push_back(EntryOf(placed[id], id));
    RadixSort(
        moving, movingScratch, [](const StillEntry& e) { return uint64_t(SortKey(e.loZ)); }, 4);

    found.clear();
    candidates = 0;
    auto consider = [this](uint32_t a, uint32_t b) {
        ++candidates;
        if (!Touching(a, b)) return;
        uint32_t oa = members[a].order, ob = members[b].order;
        if (oa > ob) {
            std::swap(a, b);
            std::swap(oa, ob);
        }
        found.push_back({uint64_t(oa) << 32 | ob, a, b});
    };

    // Movers among themselves: each pair once, from the one that begins first.
    for (size_t i = 0; i < moving.size(); ++i) {
        const StillEntry& m = moving[i];
        for (size_t j = i + 1; j < moving.size() && moving[j].loZ <= m.hiZ; ++j) {
            const StillEntry& o = moving[j];
            if ((m.trigger || o.trigger) && OverlapXY(m, o)) consider(m.id, o.id);
        }
    }
    // Movers against the still ones: nothing that begins more than the longest still collider
    // before a mover can reach it, and the window only moves forward.
    size_t start = 0;
    for (const StillEntry& m : moving) {
        while (start < still.size() && still[start].loZ < m.loZ - stillReach) ++start;
        for (size_t k = start; k < still.size() && still[k].loZ <= m.hiZ; ++k) {
            const StillEntry& s = still[k];
            if (s.hiZ >= m.loZ && (m.trigger || s.trigger) && OverlapXY(m, s)) consider(m.id, s.id);
        }
        for (uint32_t id : longStill) {
            const Placed& p = placed[id];
            if ((m.trigger || p.trigger) && p.lo.z <= m.hiZ && m.loZ <= p.hi.z && OverlapXY(m, EntryOf(p, id)))
                consider(m.id, id);
        }
    }
}

const std::vector<TriggerPair>& CollisionWorld::Impl::FindTriggerPairs() {
    SyncChanged();
    ++reports;
    const uint64_t round = reports;
    queryTree.SetRound(Round());

    // Neither side moved, changed or left: the pair stands as it was.
    current.clear();
    for (const PairRecord& p : previous)
        if (touchedAt[p.a] != round && touchedAt[p.b] != round) current.push_back(p);
    UpdateStill();
    FindNewPairs();
    RadixSort(
        found, foundScratch, [](const PairRecord& p) { return p.key; }, 8);
    // Sorted by join order, which stays put while colliders come and go: the report order.
    foundScratch.resize(current.size() + found.size());
    std::merge(current.begin(), current.end(), found.begin(), found.end(), foundScratch.begin(),
               [](const PairRecord& x, const PairRecord& y) { return x.key < y.key; });
    current.swap(foundScratch);

    pairs.clear();
    size_t last = 0;
    for (const PairRecord& p : current) {
        while (last < previous.size() && previous[last].key < p.key) ++last;
        const Member& a = members[p.a];
        const Member& b = members[p.b];
        // The same two colliders touched at the last report, and neither has left since.
        const bool lasted = last < previous.size() && previous[last].key == p.key && a.joinedAt + 1 < reports &&
                            b.joinedAt + 1 < reports;
        TriggerPair& out = pairs.emplace_back();
        out.first = a.collider;
        out.second = b.collider;
        out.firstMembership = a.membership;
        out.secondMembership = b.membership;
        out.entered = !lasted;
    }
    previous.swap(current);
    lastTouched.swap(touched);
    touched.clear();
    freeIds.insert(freeIds.end(), releasedIds.begin(), releasedIds.end());
    releasedIds.clear();
    queryTree.SettleMovers();
    const size_t pairCount = std::max(previous.size(), found.size());
    for (auto* v : {&previous, &current, &found, &foundScratch}) KeepRoom(*v, pairCount);
    KeepRoom(pairs, pairCount);
    for (auto* v : {&moving, &movingScratch}) KeepRoom(*v, moving.size());
    KeepRoom(touched, lastTouched.size());
    KeepRoom(lastTouched, lastTouched.size());
    return pairs;
}

}  // namespace engine::detail
