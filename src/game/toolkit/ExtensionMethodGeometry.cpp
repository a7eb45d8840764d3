// Curve, clamp and random helpers of ExtensionMethod.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UI.h"
#include "game/toolkit/ExtensionMethod.h"

namespace game {
using namespace engine;

namespace {

struct Segment {
    Vec3 p0, p1, p2, p3;
};

const Transform& Handle(const Transform& node, int index) {
    if (node.childCount() <= index)
        throw std::out_of_range("curve node '" + node.gameObject().name() + "' has no handle child " +
                                std::to_string(index));
    return node.GetChild(index);
}

Segment ReadSegment(const Transform& node1, const Transform& node2) {
    return {node1.position(), Handle(node1, 1).position(), Handle(node2, 0).position(), node2.position()};
}

// Written term by term so that t = 0 and t = 1 give the end points exactly.
Vec3 Bezier(const Segment& s, float t) {
    const float a = 1.0f - t;
    return a * a * a * s.p0 + 3.0f * a * a * t * s.p1 + 3.0f * a * t * t * s.p2 + t * t * t * s.p3;
}

}  // namespace

Vec3 ExtensionMethod::GetPoint(const Transform& node1, const Transform& node2, float t1) {
    const Vec3 p0 = node1.position();
    // A second node with one child is logged but still works, as only its child 0 is used; a first
    // node with one child is logged and then throws below.
    for (const Transform* node : {&node1, &node2})
        if (node->childCount() <= 1) Log::Info(node->gameObject().name());
    const Segment s{p0, Handle(node1, 1).position(), Handle(node2, 0).position(), node2.position()};
    return Bezier(s, t1);
}

float ExtensionMethod::GetBezierDistance(const Transform& node1, const Transform& node2) {
    const Segment s = ReadSegment(node1, node2);
    float sum = 0.0f;
    float a = 0.0f;
    // The single-precision sum of 0.05 passes 0.95 on its 19th step, so the chord from 0.95 to 1
    // is never measured.
    do {
        sum += glm::distance(Bezier(s, a), Bezier(s, a + 0.05f));
        a += 0.05f;
    } while (a < 0.95f);
    return sum;
}

Vec3 ExtensionMethod::GetTangent(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t1) {
    const float u = 1.0f - t1;
    // One third of the curve's derivative; the factor is dropped because only the direction
    // counts. At t1 = 0 the weights are -1, 1, 0, 0, giving p1 - p0; at t1 = 1 they give p3 - p2.
    const Vec3 d = -u * u * p0 + (3.0f * u * u - 2.0f * u) * p1 + (2.0f * t1 - 3.0f * t1 * t1) * p2 + t1 * t1 * p3;
    const float len = glm::length(d);
    // A handle lying on its node makes the derivative 0 at that end; the limit avoids dividing by
    // it.
    return len > 0.00001f ? d / len : Vec3(0.0f);
}

Vec3 ExtensionMethod::GetNormal(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t, Vec3 upAxisRef) {
    const Vec3 tangent = GetTangent(p0, p1, p2, p3, t);
    // The order of the factors sets the sign: tangent (0, 0, 1) and up (0, 1, 0) give side (-1, 0,
    // 0) and then the result (0, -1, 0). An up axis parallel to the tangent gives the zero vector.
    const Vec3 side = glm::cross(tangent, upAxisRef);
    return glm::cross(tangent, side);
}

Quat ExtensionMethod::GetOrientation(const Transform& t1, const Transform& t2, float t, Vec3 upAxisRef) {
    const Segment s = ReadSegment(t1, t2);
    const Vec3 tangent = GetTangent(s.p0, s.p1, s.p2, s.p3, t);
    const Vec3 normal = GetNormal(s.p0, s.p1, s.p2, s.p3, t, upAxisRef);
    return LookRotation(tangent, normal);
}

std::vector<Vec3> ExtensionMethod::GetPointsFromCurve(const std::vector<Ref<Transform>>& curvePath, float increment) {
    if (curvePath.empty()) throw std::out_of_range("GetPointsFromCurve: the path has no node");
    for (const Ref<Transform>& node : curvePath)
        if (!node) throw std::out_of_range("GetPointsFromCurve: a node of the path is missing");
    // The parameter must move on at every value below 1, the last one included, or a segment
    // would never end: refused at once rather than after millions of points.
    const float lastBelowOne = std::nextafter(1.0f, 0.0f);
    if (!(increment > 0.0f) || !(lastBelowOne + increment > lastBelowOne))
        throw std::out_of_range("GetPointsFromCurve: an increment of " + std::to_string(increment) +
                                " cannot advance along the curve");
    std::vector<Vec3> points{curvePath[0]->position()};
    for (size_t i = 0; i + 1 < curvePath.size(); ++i) {
        float t = 0.0f;
        while (t < 1.0f) {
            // With an increment of 0.3 the values are 0.3, 0.6, 0.9 and 1, so four points per
            // segment. The clamp makes the last one exact, and adding before the first point keeps
            // shared nodes from appearing twice.
            t = Clamp01(t + increment);
            points.push_back(GetPoint(*curvePath[i], *curvePath[i + 1], t));
        }
    }
    return points;
}

float ExtensionMethod::ClampAngle(float angle, float from, float to) {
    if (angle < 0.0f) angle += 360.0f;
    // Above 180 stands for a negative angle, so only the lower limit matters, shifted by a full
    // turn: -30 has become 330, and a from of -20 becomes 340. In the other half only the upper
    // limit does: 90 with a to of 40 gives 40.
    if (angle > 180.0f) return std::max(angle, from + 360.0f);
    return std::min(angle, to);
}

float ExtensionMethod::ModularClamp(float val, float min, float max, float rangemin, float rangemax) {
    const float w = std::abs(rangemax - rangemin);
    float r = std::fmod(val, w);
    // fmod keeps the sign of val: -30 with a width of 360 gives -30, raised here to 330.
    if (r < 0.0f) r += w;
    const float v = std::min(rangemin, rangemax) + r;
    if (v < min) return min;
    if (v > max) return max;
    return v;
}

std::vector<int> ExtensionMethod::GetRandomIntegerList(int min, int max) {
    std::vector<int> list;
    if (min >= max) return list;
    // Widened to 64 bits because the difference of two ints can overflow int.
    const auto count = size_t(int64_t(max) - int64_t(min));
    list.reserve(count);
    // Draws are repeated until an unseen value comes up; the table only spares a search per draw.
    std::vector<bool> seen(count, false);
    while (list.size() < count) {
        // Relies on Range leaving out max, which would index past the table. Repeats grow towards
        // the end: with even odds the last missing value of 100 takes about 100 draws.
        const int v = Random::Range(min, max);
        const auto slot = size_t(int64_t(v) - int64_t(min));
        if (seen[slot]) continue;
        seen[slot] = true;
        list.push_back(v);
    }
    return list;
}

Vec3 ExtensionMethod::RandomInsideCube(Vec3 pos, Vec3 halfExtents) {
    // Separate statements fix the order of the draws; as arguments of one constructor call their
    // order would be unspecified, and the same random sequence could give another point.
    const float x = Random::Range(-halfExtents.x, halfExtents.x);
    const float y = Random::Range(-halfExtents.y, halfExtents.y);
    const float z = Random::Range(-halfExtents.z, halfExtents.z);
    return pos + Vec3(x, y, z);
}

bool ExtensionMethod::IsPointerOverUIObject() { return UI::IsPointerOverUIObject(); }

}  // namespace game
