#include "engine/core/MeshData.h"

#include <cmath>

namespace engine {
namespace {

// Winding: (b - a) x (c - a) points out of the surface, so colliders and renderers agree on
// what the outside is.
void AddTriangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
    m.indices.push_back(a);
    m.indices.push_back(b);
    m.indices.push_back(c);
}

uint32_t AddVertex(MeshData& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    return uint32_t(m.positions.size() - 1);
}

/// A flat rectangle centred on `center`, spanning +-u and +-v; u is the texture's right as seen
/// from the side `normal` points to, v its up.
void AddFace(MeshData& m, Vec3 center, Vec3 normal, Vec3 u, Vec3 v) {
    const uint32_t a = AddVertex(m, center - u - v, normal, {0, 0});
    const uint32_t b = AddVertex(m, center + u - v, normal, {1, 0});
    const uint32_t c = AddVertex(m, center + u + v, normal, {1, 1});
    const uint32_t d = AddVertex(m, center - u + v, normal, {0, 1});
    if (glm::dot(glm::cross(u, v), normal) > 0) {
        AddTriangle(m, a, b, c);
        AddTriangle(m, a, c, d);
    } else {
        AddTriangle(m, a, c, b);
        AddTriangle(m, a, d, c);
    }
}

MeshData Box() {
    MeshData m;
    const Vec3 x(0.5f, 0, 0), y(0, 0.5f, 0), z(0, 0, 0.5f);
    // u is the viewer's right for a viewer outside the face with +Y (or +Z for top and bottom) up.
    AddFace(m, z, {0, 0, 1}, -x, y);
    AddFace(m, -z, {0, 0, -1}, x, y);
    AddFace(m, x, {1, 0, 0}, z, y);
    AddFace(m, -x, {-1, 0, 0}, -z, y);
    AddFace(m, y, {0, 1, 0}, x, z);
    AddFace(m, -y, {0, -1, 0}, x, -z);
    return m;
}

/// A surface of revolution about +Y from a profile of (radius, height, normal.xz-length, normal.y)
/// rows, bottom to top; u runs once around, v follows the profile's rows.
void AddRevolution(MeshData& m, const std::vector<Vec4>& profile, const std::vector<float>& vs, int segments) {
    const uint32_t base = uint32_t(m.positions.size());
    for (size_t r = 0; r < profile.size(); ++r) {
        for (int s = 0; s <= segments; ++s) {
            const float angle = 2.0f * kPi * float(s) / float(segments);
            const float cx = std::sin(angle), cz = std::cos(angle);
            const Vec4 p = profile[r];
            AddVertex(m, {p.x * cx, p.y, p.x * cz}, glm::normalize(Vec3(p.z * cx, p.w, p.z * cz)),
                      {float(s) / float(segments), vs[r]});
        }
    }
    const uint32_t row = uint32_t(segments + 1);
    for (uint32_t r = 0; r + 1 < profile.size(); ++r) {
        for (uint32_t s = 0; s < uint32_t(segments); ++s) {
            const uint32_t a = base + r * row + s, b = a + 1, c = a + row, d = c + 1;
            // The angle grows from +Z toward +X, so (next - a) x (up - a) points outward.
            AddTriangle(m, a, b, c);
            AddTriangle(m, b, d, c);
        }
    }
}

void AddCap(MeshData& m, float y, float radius, bool top, int segments) {
    const Vec3 n(0, top ? 1.0f : -1.0f, 0);
    const uint32_t center = AddVertex(m, {0, y, 0}, n, {0.5f, 0.5f});
    const uint32_t first = uint32_t(m.positions.size());
    for (int s = 0; s <= segments; ++s) {
        const float angle = 2.0f * kPi * float(s) / float(segments);
        const float cx = std::sin(angle), cz = std::cos(angle);
        AddVertex(m, {radius * cx, y, radius * cz}, n, {0.5f + 0.5f * cx, 0.5f + 0.5f * cz});
    }
    for (uint32_t s = 0; s < uint32_t(segments); ++s) {
        if (top)
            AddTriangle(m, center, first + s, first + s + 1);
        else
            AddTriangle(m, center, first + s + 1, first + s);
    }
}

MeshData Sphere() {
    MeshData m;
    const int rings = 12, segments = 20;
    std::vector<Vec4> profile;
    std::vector<float> vs;
    for (int r = 0; r <= rings; ++r) {
        const float phi = -0.5f * kPi + kPi * float(r) / float(rings);
        const float c = std::cos(phi), s = std::sin(phi);
        profile.push_back({0.5f * c, 0.5f * s, c, s});
        vs.push_back(float(r) / float(rings));
    }
    AddRevolution(m, profile, vs, segments);
    return m;
}

MeshData Cylinder() {
    MeshData m;
    const int segments = 24;
    AddRevolution(m, {{0.5f, -1.0f, 1, 0}, {0.5f, 1.0f, 1, 0}}, {0.0f, 1.0f}, segments);
    AddCap(m, 1.0f, 0.5f, true, segments);
    AddCap(m, -1.0f, 0.5f, false, segments);
    return m;
}

MeshData Capsule() {
    MeshData m;
    const int quarter = 6, segments = 24;
    std::vector<Vec4> profile;
    std::vector<float> vs;
    // Bottom hemisphere centred at y = -0.5, top at +0.5; v follows the height.
    for (int i = 0; i <= quarter; ++i) {
        const float phi = -0.5f * kPi + 0.5f * kPi * float(i) / float(quarter);
        profile.push_back({0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)});
    }
    for (int i = 0; i <= quarter; ++i) {
        const float phi = 0.5f * kPi * float(i) / float(quarter);
        profile.push_back({0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)});
    }
    for (const Vec4& p : profile) vs.push_back((p.y + 1.0f) * 0.5f);
    AddRevolution(m, profile, vs, segments);
    return m;
}

}  // namespace

MeshData MakePrimitive(std::string_view name) {
    if (name == "box") return Box();
    if (name == "sphere") return Sphere();
    if (name == "cylinder") return Cylinder();
    if (name == "capsule") return Capsule();
    if (name == "plane") {
        MeshData m;
        AddFace(m, {0, 0, 0}, {0, 1, 0}, {0.5f, 0, 0}, {0, 0, 0.5f});
        return m;
    }
    if (name == "quad") {
        MeshData m;
        AddFace(m, {0, 0, 0}, {0, 0, -1}, {0.5f, 0, 0}, {0, 0.5f, 0});
        return m;
    }
    return {};
}

}  // namespace engine
