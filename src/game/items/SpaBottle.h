// The fill state of a bottle or chest box: a fraction in [0, 1] shown as the oil level of the
// oil mesh ("_FillAmount" on the renderer's own copy of the game manager's oil material, so
// bottles cloned from one template never fill each other).
#pragma once

#include <memory>

#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Material;
class MeshRenderer;
}  // namespace engine

namespace game {

class SpaBottle : public engine::Component {
public:
    /// "_FillAmount" of an empty bottle.
    float minCreamVal = 0.0f;
    /// "_FillAmount" of a full bottle.
    float maxCreamVal = 1.0f;
    /// The oil inside the bottle.
    engine::Ref<engine::MeshRenderer> oilMeshRen;
    /// The oil renderer's own copy of the oil material, taken on the first fill.
    std::shared_ptr<engine::Material> oilMat;
    /// Fill fraction, always within [0, 1].
    float fillVal = 0.0f;

    /// Adds `incVal` to the fill (clamped to [0, 1]), shows it and returns the new fill.
    float Fill(float incVal);

    /// Shows the empty level at once (a fill of 0).
    void OnCreate() override;
    static void Describe(engine::Description<SpaBottle>& d);
};

}  // namespace game
