#include "engine/render/Bounds.h"

#include <cmath>

namespace engine {

Bounds TransformBounds(const Bounds& local, const Mat4& m) {
    // The centre moves with the matrix; each world half-extent is the local extents weighted by
    // the absolute rotation-scale entries (exactly the box around the moved corners).
    Bounds out;
    out.center = Vec3(m * Vec4(local.center, 1.0f));
    for (int row = 0; row < 3; ++row) {
        out.extents[row] = std::abs(m[0][row]) * local.extents.x + std::abs(m[1][row]) * local.extents.y +
                           std::abs(m[2][row]) * local.extents.z;
    }
    return out;
}

}  // namespace engine
