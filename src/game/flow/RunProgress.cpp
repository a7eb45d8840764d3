/*
 * Measures how far the avatar has come along a track whose end can move during the run. OnStart
 * fixes the start; each frame of play works out the end anew, then the fill and the station
 * markers from it, all through ShareAt. Once the run is over the same update only fades the bar
 * and switches it off.
 */
#include "game/flow/RunProgress.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/EndArea.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerMovement.h"
#include "game/stations/InteractionArea.h"
#include "game/track/SpawnController.h"

namespace game {
using namespace engine;

float RunProgress::TrackEndZ() const {
    const EndArea* end = EndArea::instance.Get();
    if (!end) return startZ;
    float z = end->transform().position().z;
    // The larger value wins: an end area at 40 with a limit of 200 and an offset of 10 gives 210.
    // chestInitPos.z is then added as a plain world distance, which needs a box container
    // unrotated, unscaled and level with the end area.
    if (end->platformSpawner) z = std::max(z, end->platformSpawner->maxSpawnDis + end->platformOffsetZ);
    return z + end->chestInitPos.z;
}

float RunProgress::ShareAt(float z) const {
    // Without an end area endZ equals startZ, and the bar reads full instead of dividing by zero.
    if (endZ <= startZ) return 1.0f;
    return std::clamp((z - startZ) / (endZ - startZ), 0.0f, 1.0f);
}

void RunProgress::OnStart() {
    // startZ has to be set before TrackEndZ runs, which returns it when there is no end area.
    if (PlayerMovement::instance) startZ = PlayerMovement::instance->transform().position().z;
    endZ = TrackEndZ();
}

void RunProgress::OnUpdate() {
    const GameManager* manager = GameManager::instance.Get();
    if (manager && manager->gameState != GameState::Playing) {
        // The wall is hit: the bar has said what it had to and leaves the screen to the finale.
        hiding += Time::DeltaTime();
        // With a hideSeconds of 0.3, 0.1 s leaves an alpha of about 0.67; at 0 or less the bar
        // goes in the first frame after the run.
        if (group) group->alpha = hideSeconds > 0.0f ? std::max(0.0f, 1.0f - hiding / hideSeconds) : 0.0f;
        if (hiding >= hideSeconds) gameObject().SetActive(false);
        return;
    }
    endZ = TrackEndZ();
    if (PlayerMovement::instance) progress = ShareAt(PlayerMovement::instance->transform().position().z);
    if (fill) fill->fillAmount = progress;
    if (!manager) return;
    for (size_t i = 0; i < markers.size() && i < manager->interactionAreas.size(); ++i) {
        const InteractionArea* station = manager->interactionAreas[i].Get();
        RectTransform* marker = markers[i].Get();
        if (!station || !marker) continue;
        // playerEntryPt is local to the station, so it is turned into world space before its z is
        // compared with the track's.
        const float share = ShareAt(station->transform().TransformPoint(station->playerEntryPt).z);
        // If the end moves further out, the share shrinks and the marker slides back; unchanged
        // anchors are not set again.
        if (marker->anchorMin.x != share || marker->anchorMax.x != share)
            marker->SetAnchors(Vec2(share, marker->anchorMin.y), Vec2(share, marker->anchorMax.y));
    }
}

void RunProgress::Describe(Description<RunProgress>& d) {
    d.Field("fill", &RunProgress::fill);
    d.Field("markers", &RunProgress::markers);
    d.Field("group", &RunProgress::group);
    d.Field("hideSeconds", &RunProgress::hideSeconds);
    d.State("startZ", &RunProgress::startZ);
    d.State("endZ", &RunProgress::endZ);
    d.State("progress", &RunProgress::progress);
    d.State("hiding", &RunProgress::hiding);
}

}  // namespace game
