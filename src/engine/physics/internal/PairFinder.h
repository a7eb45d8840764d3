// The trigger-pair finder: which placed shapes touch at a report, and which of those touched at
// the one before. It knows nothing of Bullet or of the scene: it is handed the ids that moved,
// changed, joined or left, the shapes as placed and what each member is, and it keeps the still
// and moving lists and the previous and current pairs itself. Only mesh pairs are asked of the
// world that owns it.
#pragma once

#ifndef RUNNER_INSIDE_PHYSICS
#error "internal to the physics module"
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"

namespace engine::detail {

/// Bullet keeps contact points up to its breaking threshold (2 cm) apart; closer than this is touching.
constexpr float kTouching = 1e-5f;

/// A collider's shape in world space, as the pair finder tests it; kept densely by body id.
struct Placed {
    Vec3 lo{0.0f}, hi{0.0f};  // bounding box, a little wider than the shape
    Vec3 center{0.0f};        // of the shape
    glm::mat3 basis{1.0f};    // the shape's axes
    Vec3 half{0.0f};          // box: half extents
    float radius = 0.0f;      // sphere, capsule
    float halfHeight = 0.0f;  // capsule: half its straight part
    Collider::Kind kind = Collider::Kind::Box;
    uint8_t axis = 1;
    bool trigger = false;
    uint8_t layer = 0;  // of the collider's object when it was last placed
    /// In the world with a shape: only live ones pair.
    bool live = false;
};

/// What a report needs of a joined collider, without visiting it; kept densely by body id.
struct Member {
    Collider* collider = nullptr;
    /// When the collider first joined the world: the order of reports and of each pair's sides.
    uint32_t order = 0;
    uint32_t membership = 0;
    /// How many reports had run when it last joined.
    uint64_t joinedAt = 0;
};

/// A touching pair with at least one trigger; `first` joined the world before `second`.
/// The pointers stay readable for the whole frame (objects are freed at its end); whether the
/// colliders are still in the pair is told by their memberships.
struct TriggerPair {
    Collider* first = nullptr;
    Collider* second = nullptr;
    uint32_t firstMembership = 0;
    uint32_t secondMembership = 0;
    /// Not touching at the previous report, or one of them left the world since.
    bool entered = false;
};

/// One touching pair: both join orders (the earlier one high) and both bodies' ids.
struct PairRecord {
    uint64_t key;
    uint32_t a, b;  // a joined first
};

/// A collider in the sweep's lists (still or moving), sorted by where it begins along z.
struct SweepEntry {
    float loZ, hiZ, loX, hiX, loY, hiY;
    uint32_t id;
    bool trigger;
    uint8_t layer;
};

/// Row i has bit j set when colliders on layers i and j may pair; kept symmetric, all on at start.
std::array<uint32_t, 32>& LayerMatrix();

/// Whether two live shapes, neither of them a mesh, are at most `slack` apart.
bool ShapesTouch(const Placed& a, const Placed& b, float slack);

class PairFinder {
public:
    /// Whether two live shapes, one of them a mesh, touch: asked of the world.
    using MeshTest = bool (*)(void* context, uint32_t a, uint32_t b);

    /// Room for ids below `count`; new ids start untouched and out of the still lists.
    void Grow(size_t count);
    /// Room in every list for `count` colliders and as many touching pairs, so that none grows
    /// while they move and settle.
    void Reserve(size_t count);
    /// Room for `count` in the still list of colliders on `layer` with the trigger flag.
    void ReserveList(int layer, bool trigger, size_t count);
    /// The id joined, changed, moved or left since the last report.
    void Touch(uint32_t id);

    /// Reports run so far.
    uint64_t Reports() const { return reports_; }
    /// The report that touches count for.
    uint64_t Round() const { return reports_ + 1; }

    /// Runs one report: the pairs of `placed` (by id) that touch now, in join order, each marked
    /// entered unless it touched at the last report too and neither side left in between.
    const std::vector<TriggerPair>& Find(const std::vector<Placed>& placed, const std::vector<Member>& members,
                                         MeshTest meshTest, void* context);

    /// Pairs with a trigger whose boxes overlapped, tested by the last Find.
    size_t Candidates() const { return candidates_; }
    /// Pairs found by the last Find.
    size_t TouchingCount() const { return previous_.size(); }

private:
    /// Still colliders of one layer with one trigger flag, sorted by where they begin along z.
    /// An entry that leaves stays as a gap (it ends before anything begins) until gaps make up a
    /// good share of the list: a list then closes them in one pass.
    struct StillList {
        std::vector<SweepEntry> entries;
        uint32_t gaps = 0;
        float reach = 0.0f;    // longest entry along z
        uint32_t atReach = 0;  // entries that long
    };
    /// Lists by layer and trigger flag: 2 * layer + trigger.
    static constexpr int kStillLists = 64;
    static int ListOf(const SweepEntry& e) { return 2 * e.layer + (e.trigger ? 1 : 0); }

    bool Touching(uint32_t a, uint32_t b) const;
    void UpdateStill();
    void TakeFromStill();
    void AddToStill();
    void FindNewPairs();

    // Valid during Find.
    const std::vector<Placed>* placed_ = nullptr;
    const std::vector<Member>* members_ = nullptr;
    MeshTest meshTest_ = nullptr;
    void* context_ = nullptr;

    uint64_t reports_ = 0;
    size_t room_ = 0;                              // colliders (and pairs) every list has room for
    std::vector<uint64_t> touchedAt_;              // by id: the report round it last moved, changed, joined or left in
    std::vector<uint8_t> inStill_;                 // by id: in a sorted still list (or the long ones)
    std::vector<float> stillLoZ_;                  // by id: where its still entry begins
    std::vector<uint8_t> stillList_;               // by id: which still list holds it
    std::vector<uint32_t> touched_, lastTouched_;  // ids touched in this round / the last one
    std::array<StillList, kStillLists> still_;
    uint64_t stillFilled_ = 0;  // bit per list that has entries
    std::vector<SweepEntry> stillScratch_, stillAdded_;
    std::vector<uint64_t> stillLeaving_;  // list and place of each entry leaving, in order
    std::vector<uint32_t> longStill_;     // too long along the run axis for the sorted lists
    std::vector<SweepEntry> moving_, movingScratch_;
    std::vector<uint64_t> sortKeys_, sortScratch_;
    std::vector<PairRecord> previous_, current_, found_, foundScratch_;
    std::vector<TriggerPair> pairs_;
    size_t candidates_ = 0;
};

}  // namespace engine::detail
