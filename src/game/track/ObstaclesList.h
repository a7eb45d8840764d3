// One obstacle family of an obstacle-mode spawner: its templates, the parent of its clones and
// its pool, which every template of the family shares.
#pragma once

#include <vector>

#include "engine/reflect/Record.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "game/track/TrackPool.h"

namespace game {

struct ObstaclesList {
    std::vector<engine::Ref<engine::SceneObject>> obsList;
    /// Null: clones are made at the scene root.
    engine::Ref<engine::Transform> obsParents;
    /// Left empty by the designer; filled by the family's released objects.
    TrackPool obsPooledList = MakeTrackPool();

    static void Describe(engine::RecordDescription<ObstaclesList>& d) {
        d.Field("obsList", &ObstaclesList::obsList);
        d.Field("obsParents", &ObstaclesList::obsParents);
        d.Field("obsPooledList", &ObstaclesList::obsPooledList);
    }
};

}  // namespace game
