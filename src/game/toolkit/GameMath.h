// Small numeric steps the game's components share.
#pragma once

#include "engine/core/Math.h"

namespace game {

/// `v` within [lo, hi]. Not std::clamp: designer bounds may come the wrong way round (a
/// negative boundaryX), which std::clamp leaves undefined; the lower bound is tested first and
/// wins then.
float ClampMinFirst(float v, float lo, float hi);

/// The nearest whole number, halves to the even neighbour, in single precision as the game's
/// texts round.
float RoundHalfEven(float v);

/// One frame of a track item sliding across the track: along x at `speed` in `dir`, which turns
/// once the item is past `boundary` on either side; first along z at `forwardSpeed` when
/// `forward` holds.
void SlideAndBounce(engine::Vec3& pos, int& dir, float speed, float boundary, bool forward, float forwardSpeed,
                    float dt);

}  // namespace game
