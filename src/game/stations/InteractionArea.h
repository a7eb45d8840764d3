// A treatment station on the track: an entry box and an exit box (world-aligned, sharing one
// size). The avatar found in the entry box switches to the station camera and is handed to the
// controller; found later in the exit box, it ends the station. Each happens once.
#pragma once

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace game {

class InteractionHandler;

class InteractionArea : public engine::Component {
public:
    /// Centre of the entry box, station-local.
    engine::Vec3 playerEntryPt{0.0f};
    /// Centre of the exit box, station-local.
    engine::Vec3 playerExitPt{0.0f};
    /// Half-extents of both boxes, world units.
    engine::Vec3 playerChkSize{0.0f};
    /// Set when the station becomes the current one.
    engine::Ref<InteractionHandler> interactionHan;
    /// Where the avatar is looked for.
    engine::LayerMask playerLayer;
    /// Where the controller stands, station-local.
    engine::Vec3 interHanLocalPos{0.0f};
    bool zoomStarted = false;
    bool zoomCompleted = false;

    /// Adds the trigger box over the entry box: what the avatar's fire check sees ahead.
    void CreateBoxCollider();
    /// Looks for the avatar in the entry box (`chkEntry`) or the exit box. Only the first
    /// collider the query reports counts, and only if it is tagged "Player".
    void CheckPlayerEntry(bool chkEntry);

    void OnStart() override;
    void OnUpdate() override;
    static void Describe(engine::Description<InteractionArea>& d);
};

}  // namespace game
