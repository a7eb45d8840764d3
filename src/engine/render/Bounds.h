// Axis-aligned boxes: a mesh's local box and a renderer's world box.
#pragma once

#include "engine/core/Math.h"

namespace engine {

struct Bounds {
    Vec3 center{0.0f};
    Vec3 extents{0.0f};  ///< half the size along each axis

    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }

    static Bounds FromMinMax(Vec3 min, Vec3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }
};

/// The axis-aligned box around `local` after the affine transform `m` (tight for the box's corners).
Bounds TransformBounds(const Bounds& local, const Mat4& m);

}  // namespace engine
