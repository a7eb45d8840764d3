/*
 * Draws numbers from one shared generator, so a seeded run repeats only while its draws keep the
 * same order.
 */
#include "engine/core/Random.h"

#include <cmath>
#include <random>

namespace engine::Random {
namespace {
std::mt19937_64& Engine() {
    static std::mt19937_64 engine{std::random_device{}()};
    return engine;
}
// 24 random bits give every float in [0, 1] on an even grid, both ends included.
float Unit() { return float(Engine()() >> 40) / float((1u << 24) - 1); }
}  // namespace

void Seed(uint64_t seed) { Engine().seed(seed); }
void Unseed() { Engine().seed(std::random_device{}()); }
float Value() { return Unit(); }
float Range(float a, float b) { return a + (b - a) * Unit(); }
int Range(int a, int b) {
    if (b <= a) return a;
    // Widened first, since b - a can overflow int.
    const uint64_t span = uint64_t(int64_t(b) - int64_t(a));
    return int(int64_t(a) + int64_t(Engine()() % span));
}
Vec2 InsideUnitCircle() {
    const float angle = Unit() * 2.0f * kPi;
    // The root evens out area: a draw of 0.25 gives radius 0.5, a quarter of the disc.
    const float radius = std::sqrt(Unit());
    return {std::cos(angle) * radius, std::sin(angle) * radius};
}

}  // namespace engine::Random
