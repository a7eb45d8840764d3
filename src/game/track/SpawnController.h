// One independent stream of track content laid ahead of the avatar: single items one after
// another (item mode) or whole obstacle sets after a layout (obstacle mode), taken from pools.
// It places `initialCounts` sets before its first frame, then at most one set per frame while
// its cursor is less than `updateIntervalDis` ahead of the avatar, until the cursor nears
// `maxSpawnDis`. Slots inside the game manager's skip zones stay empty. The game state is not
// consulted: when the avatar stops, spawning stops with it.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "game/track/ObstaclesList.h"
#include "game/track/TrackPool.h"

namespace game {

class SpawnController : public engine::Component {
public:
    /// The avatar, taken from PlayerMovement::instance before the first frame.
    engine::Ref<engine::Transform> player;
    /// Sets placed before the first frame, rounded up (2.5 places three); a level gives at
    /// most kMaxInitialSets.
    float initialCounts = 1.0f;
    /// Gap along +Z between consecutive items or sets.
    float spacing = 0.0f;
    /// World position of the first item, or the base point of the first set.
    engine::Vec3 initialOffset{0.0f};
    /// Item mode: templates used in this order, cyclically. Each root carries a mesh renderer,
    /// whose world box gives the item's depth.
    std::vector<engine::Ref<engine::SceneObject>> spawnItem;
    /// True: this stream ignores the skip zones.
    bool dontSkipZ = false;
    /// Item mode: items per set.
    int maxCount = 0;
    /// No new set is started once the cursor + spacing reaches this world z.
    float maxSpawnDis = 0.0f;
    /// Look-ahead: a set is placed when the cursor is less than this far ahead of the avatar.
    float updateIntervalDis = 0.0f;
    /// Item mode: x, y = half-ranges of the random sideways and vertical offsets; z = a fixed
    /// extra gap added to every step (not random).
    engine::Vec3 randMax{0.0f};
    bool isObstacle = false;
    /// Obstacle mode: only element 0 is used; its children's local positions lay out one set.
    std::vector<engine::Ref<engine::Transform>> obsContainer;
    /// Obstacle mode: the families, at least two; consecutive sets never share one.
    std::vector<ObstaclesList> obsList;
    /// Item mode's pool, shared by all its templates.
    TrackPool pooledList = MakeTrackPool();

    /// The cursor: the last item's slot (item mode) or the far end of the last set (obstacle
    /// mode). Only its z moves.
    engine::Vec3 lastPos{0.0f};
    /// False until the first placement, which starts at initialOffset.
    bool neverSpawned = false;
    int linearSpawnInd = 0;
    int countperSet = 0;
    /// Family of the next set; the first set always uses family 0.
    int obsType = 0;
    int lastObsType = 0;
    /// The slot being filled; after a placement, the slot or base point of the last one placed.
    /// The end area stands beyond it.
    engine::Vec3 nextPos{0.0f};

    /// Places one set of item mode (`maxCount` items).
    void SpawnItem();
    /// Places one set of obstacle mode.
    void SpawnObstacle();
    /// Puts `spawnObj` at the next slot of item mode (the template is spawnItem[linearSpawnInd]).
    void SetSpawnPos(engine::SceneObject& spawnObj);
    /// Fills the positions of the layout `obsCon` with objects of family `obsType`.
    void SetObstacles(engine::Transform& obsCon);
    /// Draws the family of the next set: any but lastObsType, evenly.
    int GetObsInd();
    /// The take of the pooling convention: the front of `poolList` (inactive), or, when it is
    /// empty or `skipPool` is set, a new inactive clone of `tmpl` under `spawnCon`, named after
    /// the template and the time since start and bound to `poolList` through its AutoDestruct.
    /// A missing list acts as a new empty one that only the new clone is bound to.
    engine::SceneObject& SetPool(const engine::SceneObject& tmpl, engine::Transform* spawnCon,
                                 const TrackPool& poolList, bool skipPool);
    /// Destroys `spawnObj` when nextPos lies in a skip zone (widened by 10 in obstacle mode so
    /// that sets near a zone stay out whole); returns whether it did.
    bool CheckSkippable(engine::SceneObject& spawnObj);

    void OnStart() override;
    void OnUpdate() override;
    static constexpr int kMaxInitialSets = 10000;
    static void Describe(engine::Description<SpawnController>& d);

private:
    void PlaceSet();
};

}  // namespace game
