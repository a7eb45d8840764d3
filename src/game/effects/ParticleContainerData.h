// One pool of the effect spawner: the template of an effect type, the folder its clones live
// under, and the idle clones, reused first-in first-out.
#pragma once

#include <vector>

#include "engine/reflect/Record.h"
#include "engine/scene/RecordPtr.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "game/effects/ParticleTypes.h"

namespace engine {
class ParticleEffect;
}

namespace game {

struct ParticleContainerData {
    ParticleTypes parType = ParticleTypes::ShootFX;
    /// Spawn template; its root carries the particle effect.
    engine::Ref<engine::SceneObject> parFX;
    engine::Ref<engine::Transform> mainContainer;
    /// The type's folder object, made at creation (a designer value is replaced).
    engine::Ref<engine::Transform> particleParent;
    /// Idle effects, all inactive.
    std::vector<engine::Ref<engine::ParticleEffect>> collectionFX;

    /// Makes the folder object under mainContainer, named after parType, and an empty pool.
    void SetParData();

    static void Describe(engine::RecordDescription<ParticleContainerData>& d);
};

}  // namespace game

/// A pooled effect's pool, dumped as the type it serves.
template <>
struct engine::FieldTraits<engine::RecordPtr<game::ParticleContainerData>> {
    static engine::Json Write(const engine::RecordPtr<game::ParticleContainerData>& v) {
        return v ? engine::FieldTraits<game::ParticleTypes>::Write(v->parType) : engine::Json();
    }
    static void Read(engine::RecordPtr<game::ParticleContainerData>&, const engine::Json& j, engine::ReadContext& c) {
        c.Fail("nothing: the spawner sets it", j);
    }
};
