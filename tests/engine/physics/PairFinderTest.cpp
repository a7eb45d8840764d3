// The trigger-pair finder alone, without Bullet or a scene: boxes placed by hand, moved, taken out
// and brought back between reports, and the pairs each report gives, with enter or stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "PairFinder.h"

using namespace engine;
using namespace engine::detail;

namespace {

// `at` is the centre and `half` the distance from there to each face, so a half of 0.5 makes a box
// one unit long.
struct Shape {
    const char* name;
    Vec3 at;
    Vec3 half;
    bool trigger;
};

/// One change between reports: `id` moves to `to`, leaves the world or joins it again.
struct Change {
    // `to` is read for Move only; a shape that joins again comes back where it last stood.
    enum What { Move, Leave, Join } what;
    uint32_t id;
    Vec3 to{0.0f};
};

/// The changes before a report and what it must give: "first+second enter" or "... stay", in
/// report order, joined by ", ".
struct Report {
    // Changes are applied in the order listed, all before a single report, so a shape can leave
    // and join again without a report in between. An empty `pairs` means that nothing touches.
    std::vector<Change> changes;
    std::string pairs;
};

// Keeps the arrays that PairFinder reads, indexed by shape id, and hands them over at each report.
// The finder is told of every join, move and leave through Touch.
class Bench {
public:
    /// Shapes join in the order given unless `orders` gives each its join order.
    explicit Bench(const std::vector<Shape>& shapes, std::vector<uint32_t> orders = {}) : shapes_(shapes) {
        // The arrays and the finder get their full size first, because Join and Place index by id
        // and call Touch at once. When `orders` is given it needs one entry for each shape.
        placed_.resize(shapes.size());
        members_.resize(shapes.size());
        finder_.Grow(shapes.size());
        for (uint32_t id = 0; id < shapes.size(); ++id) {
            members_[id].order = orders.empty() ? id + 1 : orders[id];
            Join(id);
            Place(id, shapes[id].at);
        }
    }

    void Apply(const Change& c) {
        switch (c.what) {
            case Change::Move:
                // Place also marks the shape live, so a Move is meant for shapes in the world: one
                // that had left would come back under its old membership.
                Place(c.id, c.to);
                break;
            case Change::Leave:
                // Only the flag changes. The centre stays, and that is what Join reads to put the
                // shape back.
                placed_[c.id].live = false;
                finder_.Touch(c.id);
                break;
            case Change::Join:
                Join(c.id);
                Place(c.id, placed_[c.id].center);
                break;
        }
    }

    // Makes one report and writes it as text, so a single comparison covers the pairs, their order
    // and whether each entered or stayed.
    std::string Run() {
        std::string out;
        for (const TriggerPair& p : finder_.Find(placed_, members_, &Bench::MeshTest, this)) {
            if (!out.empty()) out += ", ";
            out += NameOf(p.firstMembership) + "+" + NameOf(p.secondMembership) + (p.entered ? " enter" : " stay");
        }
        return out;
    }

    // Place does not write `kind`, so a shape stays a mesh however often it moves.
    void MakeMesh(uint32_t id) { placed_[id].kind = Collider::Kind::Mesh; }
    int meshAsks = 0;
    bool meshAnswer = false;

private:
    // Static because Find takes a plain function pointer; the Bench comes back through `context`.
    // The answer is the same for whichever pair is asked about.
    static bool MeshTest(void* context, uint32_t, uint32_t) {
        auto& bench = *static_cast<Bench*>(context);
        ++bench.meshAsks;
        return bench.meshAnswer;
    }

    // Shape 1 joining as the second join gets 1 + 1 + 100 * 2 = 202, and NameOf turns that back
    // into 202 % 100 - 1 = 1. This holds for up to 99 shapes.
    void Join(uint32_t id) {
        // Memberships are new at each join; the low digits name the shape.
        members_[id].membership = id + 1 + 100 * ++joins_;
        // Stamps the join with the finder's own report count. A shape that left and came back
        // since the last report must enter again, even though its box is where it was.
        members_[id].joinedAt = finder_.Reports();
        finder_.Touch(id);
    }

    void Place(uint32_t id, Vec3 at) {
        Placed& p = placed_[id];
        const Shape& s = shapes_[id];
        p.center = at;
        p.half = s.half;
        // The bounds are a hair larger than the box, while `center` and `half` stay exact. Unit
        // boxes at z 0 and 1 share a face at 0.5, and their bounds overlap by 0.0002; at -1.001
        // the gap of 0.001 is wider than both margins together, so those stay apart.
        p.lo = at - s.half - Vec3(1e-4f);
        p.hi = at + s.half + Vec3(1e-4f);
        p.trigger = s.trigger;
        p.live = true;
        finder_.Touch(id);
    }

    std::string NameOf(uint32_t membership) const { return shapes_[membership % 100 - 1].name; }

    std::vector<Shape> shapes_;
    std::vector<Placed> placed_;
    std::vector<Member> members_;
    PairFinder finder_;
    uint32_t joins_ = 0;
};

const Vec3 kUnit(0.5f);

Change MoveTo(uint32_t id, Vec3 to) { return {Change::Move, id, to}; }
Change Leave(uint32_t id) { return {Change::Leave, id}; }
Change Join(uint32_t id) { return {Change::Join, id}; }

TEST(PairFinderTest, ReportsFollowTheShapesFromReportToReport) {
    struct Case {
        const char* name;
        std::vector<Shape> shapes;
        std::vector<Report> reports;
    };
    // Leading reports without changes let the shapes settle before something moves. In the mover
    // case, m reaches 0.7 each way: at z 1.0 it covers 0.3 to 1.7, so it still touches s0, which
    // ends at 0.5, and has reached s1, which begins at 1.5. At 2.2 it covers 1.5 to 2.9 and
    // touches s1 alone; at 3.3 it begins at 2.6, past s1's end at 2.5, and has entered s2.
    const Case cases[] = {
        {"a trigger on a solid enters, then stays while neither moves",
         {{"a", {0, 0, 0}, kUnit, true}, {"b", {0.5f, 0, 0}, kUnit, false}},
         {{{}, "a+b enter"}, {{}, "a+b stay"}, {{}, "a+b stay"}}},
        {"two solids never pair", {{"a", {0, 0, 0}, kUnit, false}, {"b", {0.5f, 0, 0}, kUnit, false}}, {{{}, ""}}},
        {"faces that meet touch; a sliver apart does not",
         {{"a", {0, 0, 0}, kUnit, true}, {"b", {0, 0, 1}, kUnit, false}, {"c", {0, 0, -1.001f}, kUnit, false}},
         {{{}, "a+b enter"}}},
        {"bounding boxes that overlap in z only are no pair",
         {{"a", {0, 0, 0}, kUnit, true}, {"b", {3, 0, 0.2f}, kUnit, false}, {"c", {0, 3, -0.2f}, kUnit, false}},
         {{{}, ""}}},
        {"a mover passing settled triggers enters each and leaves the one behind",
         {{"s0", {0, 0, 0}, kUnit, true},
          {"s1", {0, 0, 2}, kUnit, true},
          {"s2", {0, 0, 4}, kUnit, true},
          {"m", {0, 0, -3}, Vec3(0.7f), false}},
         {{{}, ""},
          {{}, ""},
          {{MoveTo(3, {0, 0, 0.2f})}, "s0+m enter"},
          {{MoveTo(3, {0, 0, 1.0f})}, "s0+m stay, s1+m enter"},
          {{MoveTo(3, {0, 0, 2.2f})}, "s1+m stay"},
          {{MoveTo(3, {0, 0, 3.3f})}, "s2+m enter"},
          {{MoveTo(3, {0, 0, 9})}, ""}}},
        {"a mover near the far end of a settled trigger that begins well before it",
         // The long one widens the search window back from every mover.
         {{"long", {0, 0, 0}, {0.5f, 0.5f, 3.5f}, true},
          {"short", {0, 0, -6}, kUnit, true},
          {"m", {0, 0, -20}, Vec3(0.2f), false}},
         {{{}, ""}, {{}, ""}, {{MoveTo(2, {0, 0, 3.2f})}, "long+m enter"}, {{MoveTo(2, {0, 0, 3.3f})}, "long+m stay"}}},
        {"a mover inside a settled trigger longer than the sorted list keeps",
         {{"platform", {0, 0, 0}, {0.5f, 0.5f, 20}, true}, {"m", {0, 0, -30}, Vec3(0.2f), false}},
         {{{}, ""},
          {{}, ""},
          {{MoveTo(1, {0, 0, -15})}, "platform+m enter"},
          {{MoveTo(1, {0, 0, 15})}, "platform+m stay"},
          {{MoveTo(1, {0, 0, 25})}, ""}}},
        {"two movers going together stay",
         {{"a", {0, 0, 0}, kUnit, true}, {"b", {0, 0, 0.9f}, kUnit, false}},
         {{{}, "a+b enter"},
          {{MoveTo(0, {0, 0, 5}), MoveTo(1, {0, 0, 5.9f})}, "a+b stay"},
          {{MoveTo(0, {0, 0, 10}), MoveTo(1, {0, 0, 10.9f})}, "a+b stay"}}},
        {"leaving ends the pair; coming back where it was enters again",
         {{"a", {0, 0, 0}, kUnit, true}, {"b", {0, 0, 0.5f}, kUnit, false}},
         {{{}, "a+b enter"}, {{Leave(1)}, ""}, {{Join(1)}, "a+b enter"}, {{}, "a+b stay"}}},
        {"leaving and coming back between two reports is a new enter",
         {{"a", {0, 0, 0}, kUnit, true}, {"b", {0, 0, 0.5f}, kUnit, false}},
         {{{}, "a+b enter"}, {{}, "a+b stay"}, {{Leave(0), Join(0)}, "a+b enter"}}},
        {"a settled pair outlives a third shape moving through it",
         {{"a", {0, 0, 0}, kUnit, true}, {"b", {0, 0, 0.5f}, kUnit, false}, {"c", {0, 0, -5}, Vec3(0.1f), false}},
         {{{}, "a+b enter"},
          {{}, "a+b stay"},
          {{MoveTo(2, {0, 0, 0.2f})}, "a+b stay, a+c enter"},
          {{MoveTo(2, {0, 0, 9})}, "a+b stay"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Bench for each case, so no pair from the case before can turn an enter into a
        // stay.
        Bench bench(c.shapes);
        for (size_t r = 0; r < c.reports.size(); ++r) {
            // All of a report's changes go in before the one Run; the Bench then carries its state
            // into the next report.
            for (const Change& change : c.reports[r].changes) bench.Apply(change);
            EXPECT_EQ(bench.Run(), c.reports[r].pairs) << "report " << r + 1;
        }
    }
}

TEST(PairFinderTest, PairsComeInJoinOrderWhateverTheIds) {
    // Ids are handed out again as colliders come and go; join orders are not.
    Bench bench({{"hub", {0, 0, 0}, Vec3(2.0f), true},
                 {"late", {1, 0, 0}, kUnit, false},
                 {"early", {-1, 0, 0}, kUnit, false},
                 {"middle", {0, 1, 0}, kUnit, false}},
                {2, 9, 1, 5});
    // The join orders are hub 2, late 9, early 1 and middle 5. The earlier joiner is named first,
    // hence "early+hub" but "hub+late", and the pairs are sorted by the same orders: early, then
    // middle, then late. The three small boxes are solid and never pair with each other.
    EXPECT_EQ(bench.Run(), "early+hub enter, hub+middle enter, hub+late enter");
    EXPECT_EQ(bench.Run(), "early+hub stay, hub+middle stay, hub+late stay");
}

TEST(PairFinderTest, PairsWithAMeshAreAskedOfTheWorld) {
    Bench bench({{"mesh", {0, 0, 0}, Vec3(1.0f), false}, {"probe", {0, 0, 5}, kUnit, true}});
    bench.MakeMesh(0);
    EXPECT_EQ(bench.Run(), "");
    EXPECT_EQ(bench.meshAsks, 0) << "boxes apart are never asked about";
    bench.meshAnswer = true;
    // The probe now begins at 1.2 - 0.5 = 0.7, inside the mesh's box that ends at 1, so the
    // question is asked, once.
    bench.Apply(MoveTo(1, {0, 0, 1.2f}));
    EXPECT_EQ(bench.Run(), "mesh+probe enter");
    EXPECT_EQ(bench.meshAsks, 1);
    bench.meshAnswer = false;
    // At 1.3 the boxes still overlap, from 0.8 to 1, so it is the mesh's answer and not the bounds
    // that ends the pair.
    bench.Apply(MoveTo(1, {0, 0, 1.3f}));
    EXPECT_EQ(bench.Run(), "");
}

TEST(PairFinderTest, ManyShapesOnSeveralLayersPairAsATestOfEveryPairWouldSay) {
    // Boxes of all lengths on three layers, some of them triggers, moving, leaving and coming
    // back at random between reports: each report must give exactly the touching pairs with a
    // trigger whose layers meet, in join order, entered unless the same two touched last time.
    constexpr uint32_t kShapes = 90;
    constexpr int kLayerCount = 3;
    // A reference to the table the finder works with, so the writes below take effect there, while
    // `saved` is a copy of what it held before.
    auto& matrix = LayerMatrix();
    const auto saved = matrix;
    // Layer 0 meets itself and 1; 1 meets 2; 0 and 2 never meet.
    matrix.fill(0);
    // Bit b of row a says that layer a meets layer b. The rows must agree: 0b011 has bit 1 set for
    // layer 1, and row 1 has bit 0 set in return. The expectation below looks only at the row of
    // the first shape.
    matrix[0] = 0b011;
    matrix[1] = 0b111;
    matrix[2] = 0b110;

    // A fixed seed, so a failing run repeats itself with the same build.
    std::mt19937 random(11);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    std::vector<Placed> placed(kShapes);
    std::vector<Member> members(kShapes);
    std::vector<bool> live(kShapes, true);
    PairFinder finder;
    finder.Grow(kShapes);
    uint32_t joins = 0;
    const auto place = [&](uint32_t id) {
        Placed& p = placed[id];
        // Mostly short, now and then longer than the sorted lists keep.
        const float halfZ = random() % 10 == 0 ? uniform(2.0f, 6.0f) : uniform(0.05f, 1.5f);
        p.half = Vec3(uniform(0.1f, 1.0f), uniform(0.1f, 1.0f), halfZ);
        p.center = Vec3(uniform(-2, 2), uniform(-1, 1), uniform(0, 40));
        p.lo = p.center - p.half - Vec3(1e-4f);
        p.hi = p.center + p.half + Vec3(1e-4f);
        // Taken from `live`, so a join has to set that flag before it places the shape.
        p.live = live[id];
        finder.Touch(id);
    };
    const auto join = [&](uint32_t id) {
        // A new membership at each join, while `order` stays as first given, so a shape that
        // returns keeps its place in the expected order.
        members[id].membership = ++joins;
        members[id].joinedAt = finder.Reports();
        live[id] = true;
        place(id);
    };
    for (uint32_t id = 0; id < kShapes; ++id) {
        // Order follows id, which lets the plain double loop below list the expected pairs in
        // report order without sorting.
        members[id].order = id + 1;
        placed[id].trigger = random() % 3 == 0;
        placed[id].layer = uint8_t(random() % kLayerCount);
        join(id);
    }

    // Held by membership and not by id, so that a shape which left and returned counts as a new
    // partner and its pairs enter again.
    std::set<std::pair<uint32_t, uint32_t>> before;  // memberships of the pairs at the last report
    for (int report = 0; report < 60; ++report) {
        SCOPED_TRACE(report);
        if (report > 0)
            for (uint32_t id = 0; id < kShapes; ++id) {
                // One roll settles each shape's fate: a live one leaves on 0 to 3 and moves on 4
                // to 19, one that is out joins on 0 to 7, and otherwise nothing changes. Most
                // shapes therefore rest between two reports.
                const unsigned roll = random() % 100;
                if (roll < 4 && live[id]) {
                    live[id] = false;
                    placed[id].live = false;
                    finder.Touch(id);
                } else if (roll < 8 && !live[id]) {
                    join(id);
                } else if (roll < 20 && live[id]) {
                    place(id);
                }
            }
        // The plain answer to compare with: all 90 * 89 / 2 = 4005 pairs are tested afresh, with
        // nothing carried over from earlier reports.
        std::vector<std::pair<uint32_t, uint32_t>> expected;  // ids, the earlier joiner first
        for (uint32_t a = 0; a < kShapes; ++a)
            for (uint32_t b = a + 1; b < kShapes; ++b)
                if (live[a] && live[b] && (placed[a].trigger || placed[b].trigger) &&
                    (matrix[placed[a].layer] >> placed[b].layer & 1u) && ShapesTouch(placed[a], placed[b], kTouching))
                    expected.emplace_back(a, b);
        std::string want, got;
        std::set<std::pair<uint32_t, uint32_t>> now;
        for (const auto& [a, b] : expected) {
            const std::pair<uint32_t, uint32_t> memberships{members[a].membership, members[b].membership};
            now.insert(memberships);
            want += std::to_string(a) + "+" + std::to_string(b) + (before.count(memberships) ? " stay " : " enter ");
        }
        // No shape here is made a mesh, so no mesh test is passed.
        for (const TriggerPair& p : finder.Find(placed, members, nullptr, nullptr)) {
            const auto id = [&](uint32_t membership) {
                for (uint32_t i = 0; i < kShapes; ++i)
                    if (members[i].membership == membership) return i;
                // An id that no shape has, so a membership that is no longer current shows up as a
                // difference in the text.
                return kShapes;
            };
            got += std::to_string(id(p.firstMembership)) + "+" + std::to_string(id(p.secondMembership)) +
                   (p.entered ? " enter " : " stay ");
        }
        // Stops at the first report that differs, since the enters and stays of later ones build
        // on it.
        ASSERT_EQ(got, want);
        before.swap(now);
    }
    // The table is shared by the whole process, so other tests would otherwise run with these
    // three rows.
    matrix = saved;
}

}  // namespace
