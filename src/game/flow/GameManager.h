// The run's singleton: its state, and the shared settings and assets many components read
// (easing curves, camera rigs, skip zones). Created with the level; a reload makes a new one.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Curve.h"
#include "engine/reflect/Description.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"
#include "game/flow/GameState.h"

namespace engine {
class CanvasScaler;
class Image;
class Material;
class TextLabel;
}  // namespace engine

namespace game {

class InteractionArea;
class InteractionHandler;

class GameManager : public engine::Component {
public:
    /// The one manager of the running level; empty after its level is gone.
    static inline engine::Ref<GameManager> instance;

    /// Common easing curve of the game's tweens; expected to reach 1 at parameter 1.
    engine::Curve popCurve;
    engine::Ref<engine::SceneObject> normalCam;
    engine::Ref<engine::SceneObject> interactionCam;
    GameState gameState = GameState::Playing;
    bool skipZ = false;
    std::vector<float> skipStartZ;
    /// Element i ends the zone that element i of skipStartZ begins.
    std::vector<float> skipEndZ;
    /// Given by every upgrade gate to its second mesh.
    std::shared_ptr<engine::Material> mulMat;
    /// Given by every upgrade gate to its header mesh.
    std::shared_ptr<engine::Material> mulHeaderMat;
    /// The treatment stations, in the order the avatar meets them.
    std::vector<engine::Ref<InteractionArea>> interactionAreas;
    /// The one treatment controller, moved from station to station.
    engine::Ref<InteractionHandler> interactionHan;
    /// Easing curve for shrinking an object away.
    engine::Curve depopCurve;
    /// Template of a flying diamond icon, cloned under diamondImgCon.
    engine::Ref<engine::Image> diamondImg;
    engine::Ref<engine::Transform> diamondImgCon;
    engine::Ref<engine::TextLabel> diamondScr;
    /// The counter's icon on screen: where every flying diamond lands.
    engine::Ref<engine::Transform> tardiamondIcon;
    engine::Ref<engine::CanvasScaler> canvasScaler;
    /// What a bottle takes on as it fills.
    std::shared_ptr<engine::Material> oilMat;
    /// Spare diamond icons, inactive, ready for reuse.
    std::vector<engine::Ref<engine::Image>> diamondImgs;
    int curInterInd = 0;
    int totalDiamonds = 0;

    /// Advances the current station by `updateInd` and gives it the controller, one phase up.
    /// Does nothing without stations or with the first one inactive; past the last station only
    /// the index moves.
    void UpdateInteraction(int updateInd);
    /// The station camera's object is active exactly when `switchOn`, the run camera's exactly
    /// when not.
    void SetInteractionCam(bool switchOn);
    /// Ends the run: the state becomes Completed (or Failed) at once, so the avatar, recycling
    /// and the end area stop from their next read; the result panel follows `delay` seconds
    /// later, through a routine on this manager. A second call writes the state again and starts
    /// a second fade.
    void GameCompleted(bool success, float delay);
    /// Adds `ind` diamonds (negative lowers the count, the sum saturating at the int limits),
    /// shows the total at once and flies one pooled diamond image from near the avatar's point on
    /// the screen to the counter's icon. Without a template, or with the pool empty and nowhere
    /// to clone, only the count changes. Returns at once.
    void IncreaseDiamond(int ind);
    /// The flight of `diam` to `tardiamondIcon` (in 1 or 0.5 s along popCurve), after which the
    /// image is hidden and appended to the spares. Started by IncreaseDiamond on this manager.
    engine::Routine MoveDiamondAnch(engine::Ref<engine::Image> diam);

    void OnCreate() override;
    /// Gives the controller to the first station.
    void OnStart() override;
    // Moments the level binds (a sound, most often); nothing happens when left empty.
    /// A flying diamond reached the counter.
    engine::Event onDiamondArrive;

    static void Describe(engine::Description<GameManager>& d);
};

/// The running manager's easing curves for the game's pops and their reverse; null without a
/// manager (a tween then skips its curve).
inline const engine::Curve* PopCurve() { return GameManager::instance ? &GameManager::instance->popCurve : nullptr; }
inline const engine::Curve* DepopCurve() {
    return GameManager::instance ? &GameManager::instance->depopCurve : nullptr;
}

}  // namespace game
