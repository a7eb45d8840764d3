/*
 * Checks the toolkit's geometry and random helpers: points, directions and lengths on cubic
 * curves, clamping of angles and ranges, random lists and positions, and the test for a pointer
 * over the interface. A curve segment runs between two nodes and is shaped by the start node's
 * child 1 and the end node's child 0, which the fixture's builders lay out. Curve results are
 * compared with values worked out by hand, while the random helpers run from a fixed seed and are
 * checked for properties that hold whatever is drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/toolkit/ExtensionMethod.h"
#include "support/ExpectNear.h"
#include "support/GameFixture.h"

using namespace engine;
using game::ExtensionMethod;

namespace {

using testing_support::ExpectNear;

class CurveTest : public testing_support::GameFixture {
public:
    /// A curve node at `pos` with its handles at `in` (child 0) and `out` (child 1), world positions.
    Transform& Node(const std::string& name, Vec3 pos, Vec3 in, Vec3 out) {
        SceneObject& node = Make(name);
        node.transform().SetPosition(pos);
        Make(name + "In", &node).transform().SetPosition(in);
        Make(name + "Out", &node).transform().SetPosition(out);
        return node.transform();
    }
    /// A straight level segment along +Z of length `length`, handles at a third and two thirds.
    std::pair<Transform*, Transform*> Straight(float length) {
        // Handles at the thirds make the cubic linear in t, so the point at t lies t x length
        // along z. Later tests rely on this for their round numbers.
        Transform& a = Node("A", {0, 0, 0}, {0, 0, -1}, {0, 0, length / 3});
        Transform& b = Node("B", {0, 0, length}, {0, 0, 2 * length / 3}, {0, 0, length + 1});
        return {&a, &b};
    }
};

}  // namespace

TEST_F(CurveTest, GetPointHitsTheEndsExactlyAndExtrapolatesOutside) {
    // The segment uses A's child 1 and B's child 0; the other two handles sit at the origin and
    // must not count. For the midpoint, x is (1 + 12 + 18 + 9) / 8 = 5.
    Transform& a = Node("A", {1, 2, 3}, {0, 0, 0}, {4, 7, 3});
    Transform& b = Node("B", {9, -1, 12}, {6, 5, 9}, {0, 0, 0});
    EXPECT_EQ(ExtensionMethod::GetPoint(a, b, 0.0f), Vec3(1, 2, 3));
    EXPECT_EQ(ExtensionMethod::GetPoint(a, b, 1.0f), Vec3(9, -1, 12));
    // Midpoint of a cubic: (P0 + 3 P1 + 3 P2 + P3) / 8.
    ExpectNear(ExtensionMethod::GetPoint(a, b, 0.5f),
               (Vec3(1, 2, 3) + 3.0f * Vec3(4, 7, 3) + 3.0f * Vec3(6, 5, 9) + Vec3(9, -1, 12)) / 8.0f);
    // The parameter is not clamped to 1: at 1.5 a segment of length 6 gives z = 9.
    auto [s0, s1] = Straight(6.0f);
    ExpectNear(ExtensionMethod::GetPoint(*s0, *s1, 1.5f), {0, 0, 9});
    EXPECT_TRUE(Log::Lines().empty());
}

TEST_F(CurveTest, GetPointLogsANodeWithoutHandlesAndThenNeedsThem) {
    Transform& a = Node("A", {0, 0, 0}, {0, 0, -1}, {0, 0, 1});
    SceneObject& bare = Make("Bare");
    Make("OnlyIn", &bare).transform().SetPosition({0, 0, 2});
    // Bare has child 0, the handle a segment ending on it needs: the point is computed, the name logged.
    ExpectNear(ExtensionMethod::GetPoint(a, bare.transform(), 1.0f), {0, 0, 0});
    // One line for the one node that is short of a handle; A has both and is not logged.
    ASSERT_EQ(Log::Lines().size(), 1u);
    EXPECT_EQ(Log::Lines()[0].text, "Bare");
    // As a segment's start it lacks child 1.
    Log::Clear();
    EXPECT_THROW(ExtensionMethod::GetPoint(bare.transform(), a, 0.5f), std::out_of_range);
    ASSERT_EQ(Log::Lines().size(), 1u) << "the log line comes before the error";
    EXPECT_THROW(ExtensionMethod::GetBezierDistance(bare.transform(), a), std::out_of_range);
    EXPECT_THROW(ExtensionMethod::GetOrientation(bare.transform(), a, 0.5f, {0, 1, 0}), std::out_of_range);
    EXPECT_EQ(Log::Lines().size(), 1u) << "only GetPoint logs";
}

TEST_F(CurveTest, BezierDistanceSumsNineteenChords) {
    auto [a, b] = Straight(10.0f);
    // On this segment equal steps of t give equal chords, and nineteen chords of 10 / 20 = 0.5 add
    // up to 9.5.
    EXPECT_NEAR(ExtensionMethod::GetBezierDistance(*a, *b), 9.5f, 1e-4f);
}

TEST_F(CurveTest, NormalAndOrientationOfALevelSegmentPointAwayFromUp) {
    auto [a, b] = Straight(6.0f);
    const Vec3 p0 = a->position(), p1 = a->GetChild(1).position(), p2 = b->GetChild(0).position(), p3 = b->position();
    ExpectNear(ExtensionMethod::GetTangent(p0, p1, p2, p3, 0.3f), {0, 0, 1});
    ExpectNear(ExtensionMethod::GetNormal(p0, p1, p2, p3, 0.3f, {0, 1, 0}), {0, -1, 0});
    // The orientation turns local z onto the tangent and local y onto the normal, which is why up
    // comes out as -y here too.
    const Quat q = ExtensionMethod::GetOrientation(*a, *b, 0.3f, {0, 1, 0});
    ExpectNear(q * Vec3(0, 0, 1), {0, 0, 1});
    ExpectNear(q * Vec3(0, 1, 0), {0, -1, 0});

    // A curve that does not move has no direction.
    const Vec3 p(2, 3, 4);
    // Normalising a zero vector would give NaN, so the exact zero shows that a curve without
    // movement is treated apart.
    EXPECT_EQ(ExtensionMethod::GetTangent(p, p, p, p, 0.5f), Vec3(0));
    EXPECT_EQ(ExtensionMethod::GetNormal(p, p, p, p, 0.5f, {0, 1, 0}), Vec3(0));
}

TEST_F(CurveTest, PointsFromCurveListEachNodeOnce) {
    Transform& n0 = Node("N0", {0, 0, 0}, {0, 0, -1}, {0, 0, 1});
    Transform& n1 = Node("N1", {0, 0, 3}, {0, 0, 2}, {1, 0, 4});
    Transform& n2 = Node("N2", {3, 0, 6}, {2, 0, 6}, {4, 0, 6});
    // A step of 0.25 gives four points a segment plus one closing point: 4 x 2 + 1 = 9. The node
    // shared by both segments appears once, at index 4.
    const std::vector<Vec3> points = ExtensionMethod::GetPointsFromCurve({&n0, &n1, &n2}, 0.25f);
    ASSERT_EQ(points.size(), 9u);
    EXPECT_EQ(points[0], n0.position());
    EXPECT_EQ(points[4], n1.position());
    EXPECT_EQ(points[8], n2.position());
    ExpectNear(points[2], ExtensionMethod::GetPoint(n0, n1, 0.5f));

    EXPECT_EQ(ExtensionMethod::GetPointsFromCurve({&n1}, 0.25f), std::vector<Vec3>{n1.position()});
    EXPECT_THROW(ExtensionMethod::GetPointsFromCurve({}, 0.25f), std::out_of_range);
    // Steps that cannot carry t to the end are refused: 0 stands still, -0.1 goes backward, NaN
    // fails every comparison, and 1e-9 is lost when added to a float near 1.
    for (float stuck : {0.0f, -0.1f, 1e-9f, NAN})
        EXPECT_THROW(ExtensionMethod::GetPointsFromCurve({&n0, &n1}, stuck), std::out_of_range) << stuck;
}

TEST(ClampHelpers, ClampAngleAndModularClamp) {
    // Results lie between 0 and 360, so the lower limit -20 comes back as 340. Outside the range
    // the nearer limit wins: 200 is 140 degrees from -20 and 160 from 40, while 180 is nearer to
    // 40.
    const struct {
        float angle, from, to, result;
    } angles[] = {
        {-30, -20, 40, 340}, {50, -20, 40, 40},   {10, -20, 40, 10}, {-10, -20, 40, 350},
        {350, -20, 40, 350}, {200, -20, 40, 340}, {0, -20, 40, 0},   {180, -20, 40, 40},
    };
    for (const auto& c : angles)
        EXPECT_FLOAT_EQ(ExtensionMethod::ClampAngle(c.angle, c.from, c.to), c.result) << c.angle;

    // The value's remainder by the range width is added to the range's lower end, then clamped to
    // min and max. So 25 in 10 to 20 gives 5 + 10 = 15, and -1 in -5 to 5 gives 9 - 5 = 4,
    // although -1 lies in that range already.
    const struct {
        float val, min, max, rangemin, rangemax, result;
    } mods[] = {
        {370, 0, 360, 0, 360, 10}, {-30, 0, 360, 0, 360, 330}, {5, 0, 10, 10, 0, 5},  // range given high to low
        {25, 12, 18, 10, 20, 15},  {11, 12, 18, 10, 20, 12},   {19, 12, 18, 10, 20, 18},
        {-1, -100, 100, -5, 5, 4},  // the remainder is counted up from the lower end
    };
    for (const auto& c : mods)
        EXPECT_FLOAT_EQ(ExtensionMethod::ModularClamp(c.val, c.min, c.max, c.rangemin, c.rangemax), c.result) << c.val;
    // A range of no width leaves no remainder to take, and the NaN passes through the clamp.
    EXPECT_TRUE(std::isnan(ExtensionMethod::ModularClamp(3, -100, 100, 4, 4)));
}

TEST(RandomHelpers, IntegerListShuffleAndCube) {
    // The seed makes the draws repeatable; Unseed at the end keeps the fixed sequence out of later
    // tests.
    Random::Seed(99);
    EXPECT_TRUE(ExtensionMethod::GetRandomIntegerList(3, 3).empty());
    EXPECT_TRUE(ExtensionMethod::GetRandomIntegerList(5, 2).empty());
    for (int round = 0; round < 20; ++round) {
        std::vector<int> list = ExtensionMethod::GetRandomIntegerList(-2, 6);
        ASSERT_EQ(list.size(), 8u);
        // Sorting takes the random order out of the comparison: what counts is that -2 is
        // included, 6 is not, and no number repeats.
        std::sort(list.begin(), list.end());
        EXPECT_EQ(list, (std::vector<int>{-2, -1, 0, 1, 2, 3, 4, 5}));
    }

    std::vector<int> none;
    ExtensionMethod::Shuffle(none);
    EXPECT_TRUE(none.empty());
    // A single item has nowhere to go, so it is the exception to the rule that items leave their
    // place.
    std::vector<int> one{7};
    ExtensionMethod::Shuffle(one);
    EXPECT_EQ(one, std::vector<int>{7});
    for (int round = 0; round < 20; ++round) {
        // Swapping is the one order that moves both items, so the result is certain despite the
        // random draw.
        std::vector<std::string> two{"a", "b"};
        ExtensionMethod::Shuffle(two);
        EXPECT_EQ(two, (std::vector<std::string>{"b", "a"}));
        // No item ever stays in its place.
        std::vector<int> many{0, 1, 2, 3, 4, 5};
        ExtensionMethod::Shuffle(many);
        for (int i = 0; i < 6; ++i) EXPECT_NE(many[size_t(i)], i);
    }

    for (int round = 0; round < 50; ++round) {
        const Vec3 p = ExtensionMethod::RandomInsideCube({10, 0, -5}, {1, 0, 2});
        EXPECT_LE(std::abs(p.x - 10), 1.0f);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_LE(std::abs(p.z + 5), 2.0f);
    }
    Random::Unseed();
}

TEST_F(CurveTest, PointerOverUIObjectSeesRaycastTargetsOnly) {
    SceneObject& canvas = Make("Canvas");
    canvas.AddComponent<Canvas>();
    SceneObject& panel = Make("Panel", &canvas);
    RectTransform& rect = panel.AddComponent<RectTransform>();
    // Anchors and pivot at zero with a size of 100 put the panel in the canvas corner, so (50, 50)
    // falls inside it and (300, 300) outside.
    rect.anchorMin = rect.anchorMax = Vec2(0);
    rect.pivot = Vec2(0);
    rect.sizeDelta = Vec2(100);
    Image& image = panel.AddComponent<Image>();
    Step();
    Input::SetMouse({50, 50}, false);
    Step();
    EXPECT_TRUE(ExtensionMethod::IsPointerOverUIObject());
    Input::SetMouse({300, 300}, false);
    Step();
    EXPECT_FALSE(ExtensionMethod::IsPointerOverUIObject());
    image.raycastTarget = false;
    // The same position was a hit above, so the flag alone makes the difference.
    Input::SetMouse({50, 50}, false);
    Step();
    EXPECT_FALSE(ExtensionMethod::IsPointerOverUIObject());
}
