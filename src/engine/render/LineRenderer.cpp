/*
 * Registers the line's fields with reflection and gives index-based access to its points: an
 * out-of-range write is dropped, an out-of-range read returns the origin.
 */
#include "engine/render/LineRenderer.h"

namespace engine {

void LineRenderer::Describe(Description<LineRenderer>& d) {
    d.Field("points", &LineRenderer::points);
    d.Field("width", &LineRenderer::width);
    d.Field("color", &LineRenderer::color);
    d.Field("loop", &LineRenderer::loop);
    d.Field("material", &LineRenderer::material);
}

// Clamps before the cast, since size_t(-1) would ask for an enormous list.
void LineRenderer::SetPositionCount(int count) { points.resize(size_t(count < 0 ? 0 : count), Vec3(0.0f)); }

void LineRenderer::SetPosition(int index, Vec3 localPoint) {
    if (index >= 0 && index < int(points.size())) points[size_t(index)] = localPoint;
}

Vec3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < int(points.size()) ? points[size_t(index)] : Vec3(0.0f);
}

}  // namespace engine
