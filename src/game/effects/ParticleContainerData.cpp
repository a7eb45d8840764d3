/*
 * Sets up one effect pool: a folder object for its clones, named after the effect type and placed
 * under the main container, and an empty idle list.
 */
#include "game/effects/ParticleContainerData.h"

#include "engine/anim/ParticleEffect.h"
#include "engine/scene/Scene.h"

namespace game {

void ParticleContainerData::SetParData() {
    // The enum value indexes the name table: SpawnFX is 1 and takes names[1], so both must keep
    // the same order.
    engine::SceneObject& folder =
        engine::Scene::Current().CreateObject(std::string(engine::EnumNames<ParticleTypes>::names[size_t(parType)]));
    particleParent = &folder.transform();
    folder.transform().SetParent(mainContainer.Get(), true);
    collectionFX.clear();
}

void ParticleContainerData::Describe(engine::RecordDescription<ParticleContainerData>& d) {
    d.Field("parType", &ParticleContainerData::parType);
    d.Field("parFX", &ParticleContainerData::parFX);
    d.Field("mainContainer", &ParticleContainerData::mainContainer);
    d.Field("particleParent", &ParticleContainerData::particleParent);
    d.Field("collectionFX", &ParticleContainerData::collectionFX);
}

}  // namespace game
