// Draws a polyline through points in the object's local space as a flat band that turns to
// face the camera, unlit and alpha blended.
#pragma once

#include <memory>
#include <vector>

#include "engine/reflect/Description.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

namespace engine {

class LineRenderer final : public Component {
public:
    static void Describe(Description<LineRenderer>& d);

    /// Local space; two or more draw.
    std::vector<Vec3> points;
    /// World units across the band.
    float width = 0.1f;
    Color color{1.0f};
    /// Joins the last point back to the first (a ring).
    bool loop = false;
    /// Optional: its "_Color" multiplies `color` and its main texture runs along the line.
    std::shared_ptr<Material> material;

    int positionCount() const { return int(points.size()); }
    /// Resizes the point list (new points at the local origin); never shrinks its storage.
    void SetPositionCount(int count);
    void SetPosition(int index, Vec3 localPoint);
    Vec3 GetPosition(int index) const;
};

}  // namespace engine
