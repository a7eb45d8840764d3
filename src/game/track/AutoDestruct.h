// The release half of track pooling: once its object lies more than `destructionDis` behind the
// avatar during play, it goes back to the pool it was cloned for (or is destroyed when it
// belongs to none). Objects left behind after the run has ended stay where they are.
#pragma once

#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "game/track/TrackPool.h"

namespace game {

class AutoDestruct : public engine::Component {
public:
    /// The pool this object returns to, set by the spawner that cloned it; null: no pool.
    TrackPool poolList;
    /// Units along Z behind the avatar before release; 0 means 20.
    float destructionDis = 0.0f;
    engine::Ref<engine::Transform> player;

    /// Appends the object to its pool (once) and deactivates it; destroys it without a pool.
    void Deactivate();

    void OnStart() override;
    void OnUpdate() override;
    static void Describe(engine::Description<AutoDestruct>& d);
};

}  // namespace game
