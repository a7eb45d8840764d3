#include "game/stations/InteractionArea.h"

#include <cmath>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneObject.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerMovement.h"
#include "game/stations/InteractionHandler.h"

namespace game {
using namespace engine;

namespace {
// One list for every station's query: steady play allocates nothing for it.
std::vector<Collider*>& QueryResults() {
    static std::vector<Collider*> results;
    return results;
}
}  // namespace

void InteractionArea::OnStart() {
    // Room for what the entry and exit checks find, made before the avatar ever reaches one.
    QueryResults().reserve(16);
    CreateBoxCollider();
}

void InteractionArea::CreateBoxCollider() {
    const Vec3 scale = transform().localScale();
    BoxCollider& box = gameObject().AddComponent<BoxCollider>();
    box.center = playerEntryPt;
    // Colliders take a negative scale as its magnitude; a flat axis (scale 0) stays flat
    // whatever the size, so it keeps the world size instead of dividing by zero.
    Vec3 size(0.0f);
    for (int i = 0; i < 3; ++i) {
        const float s = std::abs(scale[i]);
        size[i] = 2.0f * playerChkSize[i] / (s > 0.0f ? s : 1.0f);
    }
    box.size = size;
    box.isTrigger = true;
}

void InteractionArea::CheckPlayerEntry(bool chkEntry) {
    const Vec3 c = transform().TransformPoint(chkEntry ? playerEntryPt : playerExitPt);
    std::vector<Collider*>& found = QueryResults();
    if (Physics::OverlapBox(c, playerChkSize, playerLayer, found) == 0) return;
    if (!found[0]->gameObject().CompareTag("Player")) return;
    zoomStarted = true;
    if (!chkEntry) zoomCompleted = true;
}

void InteractionArea::OnUpdate() {
    if (!zoomStarted) {
        CheckPlayerEntry(true);
        if (!zoomStarted) return;
        if (GameManager::instance) GameManager::instance->SetInteractionCam(true);
        if (PlayerMovement::instance) StartRoutine(PlayerMovement::instance->MoveToPiping(interactionHan, true));
        return;
    }
    if (zoomCompleted) return;
    CheckPlayerEntry(false);
    if (!zoomCompleted) return;
    if (interactionHan) StartRoutine(interactionHan->CompleteMassage());
    if (GameManager::instance) GameManager::instance->SetInteractionCam(false);
}

void InteractionArea::Describe(Description<InteractionArea>& d) {
    d.Field("playerEntryPt", &InteractionArea::playerEntryPt);
    d.Field("playerExitPt", &InteractionArea::playerExitPt);
    d.Field("playerChkSize", &InteractionArea::playerChkSize);
    d.Field("interactionHan", &InteractionArea::interactionHan);
    d.Field("playerLayer", &InteractionArea::playerLayer);
    d.Field("interHanLocalPos", &InteractionArea::interHanLocalPos);
    d.State("zoomStarted", &InteractionArea::zoomStarted);
    d.State("zoomCompleted", &InteractionArea::zoomCompleted);
}

}  // namespace game
