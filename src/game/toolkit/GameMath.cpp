#include "game/toolkit/GameMath.h"

#include <cmath>

namespace game {

float ClampMinFirst(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// nearbyint rounds halves to the even neighbour in the default rounding mode.
float RoundHalfEven(float v) { return std::nearbyint(v); }

void SlideAndBounce(engine::Vec3& pos, int& dir, float speed, float boundary, bool forward, float forwardSpeed,
                    float dt) {
    if (forward) pos.z += forwardSpeed * dt;
    pos.x += speed * float(dir) * dt;
    if (pos.x > boundary)
        dir = -1;
    else if (pos.x < -boundary)
        dir = 1;
}

}  // namespace game
