// Math types of the engine and the game: glm underneath, one Euler convention.
// Euler angles are degrees (x, y, z): z about +Z, then x about +X, then y about +Y, world axes.
#pragma once

#define GLM_FORCE_RADIANS
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
/// r, g, b, a in 0..1.
using Color = glm::vec4;

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

/// Rotation that turns z degrees about +Z, then x about +X, then y about +Y (world axes).
Quat FromEuler(Vec3 degrees);
/// Inverse of FromEuler: angles in degrees, x in [-90, 90], y and z in (-180, 180].
Vec3 ToEuler(Quat q);

/// Shortest-arc spherical interpolation; t is clamped to [0, 1].
Quat Slerp(Quat a, Quat b, float t);
/// Spherical interpolation without clamping t.
Quat SlerpUnclamped(Quat a, Quat b, float t);
/// Turns the unit rotation `from` toward `to` by at most maxDegrees; never overshoots, and lands
/// exactly on `to` once it is within the step.
Quat RotateTowards(Quat from, Quat to, float maxDegrees);
/// Angle in degrees between two rotations (0..180).
float Angle(Quat a, Quat b);
/// Rotation about `axis` (need not be unit length) by `degrees`.
Quat AngleAxis(float degrees, Vec3 axis);
/// The rotation that turns +Z onto `forward` and +Y as close to `up` as it can. A zero forward
/// gives the identity; an up along the forward axis is replaced by the rotation from +Z alone.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3(0, 1, 0));

float Clamp01(float v);
float Lerp(float a, float b, float t);  ///< t clamped to [0, 1]
Vec3 Lerp(Vec3 a, Vec3 b, float t);     ///< t clamped to [0, 1]
float MoveTowards(float current, float target, float maxDelta);
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);

/// Composes translation, rotation and scale into one matrix (scale first).
Mat4 Trs(Vec3 position, Quat rotation, Vec3 scale);

}  // namespace engine
