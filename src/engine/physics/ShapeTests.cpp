// Exact tests between two placed shapes (boxes, spheres, capsules), apart by at most a slack:
// the pair finder's narrow phase, free of Bullet.
#include <algorithm>
#include <cmath>
#include <limits>

#include "PairFinder.h"

namespace engine::detail {

namespace {

/// Squared distance from a point to an oriented box.
float PointBoxDistance2(Vec3 point, const Placed& box) {
    const Vec3 d = point - box.center;
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float along = glm::dot(d, box.basis[i]);
        const float out = std::abs(along) - box.half[i];
        if (out > 0.0f) sum += out * out;
    }
    return sum;
}

/// The ends of a capsule's straight part.
void CapsuleEnds(const Placed& c, Vec3& a, Vec3& b) {
    const Vec3 along = c.basis[c.axis] * c.halfHeight;
    a = c.center - along;
    b = c.center + along;
}

/// Squared distance from a point to the segment a-b.
float PointSegmentDistance2(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const float length2 = glm::dot(ab, ab);
    const float t = length2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f) : 0.0f;
    const Vec3 d = p - (a + t * ab);
    return glm::dot(d, d);
}

/// Squared distance between the segments p1-q1 and p2-q2 (closest points of two segments).
float SegmentSegmentDistance2(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
    const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0.0f, t = 0.0f;
    if (a <= 1e-12f && e <= 1e-12f) {
        // Both are points.
    } else if (a <= 1e-12f) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= 1e-12f) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2);
            const float denominator = a * e - b * b;
            s = denominator > 0.0f ? std::clamp((b * f - c * e) / denominator, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    const Vec3 d = (p1 + d1 * s) - (p2 + d2 * t);
    return glm::dot(d, d);
}

/// Squared distance between the segment a-b and an oriented box. The squared distance along the
/// segment is convex and piecewise quadratic, with pieces ending where the segment crosses a
/// face plane; each piece's minimum is exact.
float SegmentBoxDistance2(Vec3 a, Vec3 b, const Placed& box) {
    Vec3 p, d;
    for (int i = 0; i < 3; ++i) {
        p[i] = glm::dot(a - box.center, box.basis[i]);
        d[i] = glm::dot(b - a, box.basis[i]);
    }
    float cuts[8];
    int n = 0;
    cuts[n++] = 0.0f;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0.0f) continue;
        for (float plane : {-box.half[i], box.half[i]}) {
            const float t = (plane - p[i]) / d[i];
            if (t > 0.0f && t < 1.0f) cuts[n++] = t;
        }
    }
    cuts[n++] = 1.0f;
    // At most eight cuts: insertion sort. (GCC 12 at -O2 takes std::sort here for a read past
    // the array, a false -Warray-bounds.)
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
    float best = std::numeric_limits<float>::max();
    for (int k = 0; k + 1 < n; ++k) {
        const float t0 = cuts[k], t1 = cuts[k + 1];
        const float mid = 0.5f * (t0 + t1);
        // On this piece each axis is inside its slab or beyond one face: a quadratic in t.
        float qa = 0.0f, qb = 0.0f, qc = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float at = p[i] + d[i] * mid;
            float face;
            if (at > box.half[i])
                face = box.half[i];
            else if (at < -box.half[i])
                face = -box.half[i];
            else
                continue;
            const float offset = p[i] - face;
            qa += d[i] * d[i];
            qb += 2.0f * d[i] * offset;
            qc += offset * offset;
        }
        float t = qa > 0.0f ? std::clamp(-qb / (2.0f * qa), t0, t1) : t0;
        best = std::min(best, std::max(0.0f, (qa * t + qb) * t + qc));
        if (best == 0.0f) break;
    }
    return best;
}

/// Separating-axis test of two oriented boxes, apart by at most `slack`.
bool BoxesTouch(const Placed& a, const Placed& b, float slack) {
    const Vec3 t = b.center - a.center;
    float r[3][3], ar[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.basis[i], b.basis[j]);
            ar[i][j] = std::abs(r[i][j]) + 1e-6f;
        }
    const Vec3 ta(glm::dot(t, a.basis[0]), glm::dot(t, a.basis[1]), glm::dot(t, a.basis[2]));
    for (int i = 0; i < 3; ++i) {
        const float rb = b.half[0] * ar[i][0] + b.half[1] * ar[i][1] + b.half[2] * ar[i][2];
        if (std::abs(ta[i]) > a.half[i] + rb + slack) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = a.half[0] * ar[0][j] + a.half[1] * ar[1][j] + a.half[2] * ar[2][j];
        if (std::abs(ta[0] * r[0][j] + ta[1] * r[1][j] + ta[2] * r[2][j]) > ra + b.half[j] + slack) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The axis a_i x b_j, whose length is the sine of their angle: the slack scales with it.
            const float length = std::sqrt(std::max(0.0f, 1.0f - r[i][j] * r[i][j]));
            if (length < 1e-4f) continue;  // parallel edges: the face axes decide
            const float ra = a.half[i1] * ar[i2][j] + a.half[i2] * ar[i1][j];
            const float rb = b.half[j1] * ar[i][j2] + b.half[j2] * ar[i][j1];
            const float dist = std::abs(ta[i2] * r[i1][j] - ta[i1] * r[i2][j]);
            if (dist > ra + rb + slack * length) return false;
        }
    }
    return true;
}

bool Within(float distance2, float reach) { return distance2 <= reach * reach; }

}  // namespace

bool ShapesTouch(const Placed& first, const Placed& second, float slack) {
    const Placed* a = &first;
    const Placed* b = &second;
    using K = Collider::Kind;
    if (a->kind > b->kind) std::swap(a, b);  // Box < Sphere < Capsule
    switch (a->kind) {
        case K::Box:
            switch (b->kind) {
                case K::Box:
                    return BoxesTouch(*a, *b, slack);
                case K::Sphere:
                    return Within(PointBoxDistance2(b->center, *a), b->radius + slack);
                case K::Capsule: {
                    Vec3 p, q;
                    CapsuleEnds(*b, p, q);
                    return Within(SegmentBoxDistance2(p, q, *a), b->radius + slack);
                }
                default:
                    return false;
            }
        case K::Sphere:
            if (b->kind == K::Sphere) {
                const Vec3 d = a->center - b->center;
                return Within(glm::dot(d, d), a->radius + b->radius + slack);
            } else {
                Vec3 p, q;
                CapsuleEnds(*b, p, q);
                return Within(PointSegmentDistance2(a->center, p, q), a->radius + b->radius + slack);
            }
        case K::Capsule: {
            Vec3 p1, q1, p2, q2;
            CapsuleEnds(*a, p1, q1);
            CapsuleEnds(*b, p2, q2);
            return Within(SegmentSegmentDistance2(p1, q1, p2, q2), a->radius + b->radius + slack);
        }
        default:
            return false;
    }
}

}  // namespace engine::detail
