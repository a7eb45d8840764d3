// The one random source of the game: unseeded by default, repeatable once seeded.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace engine::Random {

/// Makes every later draw repeatable.
void Seed(uint64_t seed);
/// Back to an unpredictable sequence.
void Unseed();
/// A value in [0, 1].
float Value();
/// A float in [a, b] (a and b may be given in either order).
float Range(float a, float b);
/// An integer in [a, b); returns a when b <= a.
int Range(int a, int b);
/// A point inside the unit circle, uniform over its area.
Vec2 InsideUnitCircle();

}  // namespace engine::Random
