/*
 * Builds and takes apart rotations, and steps or blends numbers, vectors and rotations, on top of
 * glm. FromEuler and ToEuler must keep the same turn order, since one undoes the other. The
 * functions are stateless, and inputs that would divide by zero or leave a direction undefined get
 * a fixed answer first.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>
#include <glm/gtx/quaternion.hpp>

namespace engine {

Quat FromEuler(Vec3 d) {
    const Quat qz = glm::angleAxis(d.z * kDeg2Rad, Vec3(0, 0, 1));
    const Quat qx = glm::angleAxis(d.x * kDeg2Rad, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(d.y * kDeg2Rad, Vec3(0, 1, 0));
    // World axes, z first: each later turn multiplies from the left.
    return glm::normalize(qy * qx * qz);
}

Vec3 ToEuler(Quat q) {
    // R = Ry * Rx * Rz; read the angles off the rotation matrix.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // glm is column-major: m[col][row].
    const float r12 = m[2][1];  // row 1, col 2
    // Rounding can push the entry just past 1, where asin gives NaN.
    const float sx = std::clamp(-r12, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);  // r02, r22
        z = std::atan2(m[0][1], m[1][1]);  // r10, r11
    } else {
        // Gimbal lock: put the whole turn about the vertical into y.
        z = 0.0f;
        // With x at 90 or -90 degrees, y and z turn about the same axis and only their combination
        // can be read. With z = 0, column 0 is (cos y, 0, -sin y).
        y = std::atan2(-m[0][2], m[0][0]);  // -r20, r00
    }
    auto wrap = [](float deg) {
        while (deg <= -180.0f) deg += 360.0f;
        while (deg > 180.0f) deg -= 360.0f;
        return deg;
    };
    return {wrap(x * kRad2Deg), wrap(y * kRad2Deg), wrap(z * kRad2Deg)};
}

Quat SlerpUnclamped(Quat a, Quat b, float t) {
    // b and -b are the same rotation; the one on a's side gives the shorter arc.
    if (glm::dot(a, b) < 0.0f) b = -b;
    return glm::normalize(glm::slerp(a, b, t));
}

Quat Slerp(Quat a, Quat b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }

float Angle(Quat a, Quat b) {
    const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    // Near 1 acos magnifies rounding errors, so angles below about 0.16 degrees count as 0.
    return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
    const float d = std::min(std::abs(glm::dot(from, to)), 1.0f);
    if (d > 0.999999f) return to;
    const float angle = 2.0f * std::acos(d) * kRad2Deg;
    if (angle <= maxDegrees) return to;
    // Rotations 90 degrees apart with a step of 30 give t = 1/3.
    return SlerpUnclamped(from, to, maxDegrees / angle);
}

Quat AngleAxis(float degrees, Vec3 axis) {
    const float len = glm::length(axis);
    if (len <= 0.0f) return Quat(1, 0, 0, 0);
    return glm::angleAxis(degrees * kDeg2Rad, axis / len);
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    const float len = glm::length(forward);
    // Written as a negated test so that a NaN length also gives the identity.
    if (!(len > 1e-6f)) return Quat(1, 0, 0, 0);
    const Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    const float rLen = glm::length(r);
    // No up to take a roll from: turn +Z onto the forward by the shortest arc.
    if (!(rLen > 1e-6f)) return glm::normalize(glm::rotation(Vec3(0, 0, 1), f));
    r /= rLen;
    const Vec3 u = glm::cross(f, r);
    // The columns are where +X, +Y and +Z end up.
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * Clamp01(t); }

float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    const Vec3 d = target - current;
    const float len = glm::length(d);
    // The zero test matters for a negative maxDelta, where the first test does not stop the
    // division.
    if (len <= maxDelta || len == 0.0f) return target;
    return current + d / len * maxDelta;
}

Mat4 Trs(Vec3 p, Quat r, Vec3 s) {
    Mat4 m = glm::mat4_cast(r);
    // Scaling the columns, not the rows, applies the scale before the rotation.
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vec4(p, 1.0f);
    return m;
}

}  // namespace engine
