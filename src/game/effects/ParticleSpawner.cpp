/*
 * Hands out pooled effects by type. Creation prepares every pool; after that each request finds
 * its type's entry, takes an idle effect or clones the template, and sets position, pool and play
 * request before activating it. The effect's own AutoDestructParticle then starts it and later
 * returns it to the same entry.
 */
#include "game/effects/ParticleSpawner.h"

#include <limits>

#include "engine/anim/ParticleEffect.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/effects/AutoDestructParticle.h"
#include "game/toolkit/Pool.h"

namespace game {
using namespace engine;

void ParticleSpawner::OnCreate() {
    instance = this;
    for (ParticleContainerData& entry : parContainer) entry.SetParData();
}

void ParticleSpawner::SpawnFX(ParticleTypes parType, Vec3 pos) {
    // Infinity marks "no count given", a value no int count can convert to.
    SpawnParticle(parType, pos, std::numeric_limits<float>::infinity());
}

void ParticleSpawner::SpawnFX(ParticleTypes parType, Vec3 pos, int parCount) {
    SpawnParticle(parType, pos, float(parCount));
}

void ParticleSpawner::SpawnParticle(ParticleTypes parType, Vec3 pos, float parCount) {
    ParticleContainerData* entry = nullptr;
    for (ParticleContainerData& e : parContainer)
        if (e.parType == parType) {
            entry = &e;
            break;
        }
    if (!entry) {
        Log::Error("Particle not initialized in inspector");
        return;
    }
    ParticleEffect* effect = TakeFront(entry->collectionFX);
    if (!effect) {
        if (!entry->parFX) return;
        SceneObject& clone = Scene::Clone(*entry->parFX, entry->particleParent.Get(), false);
        MakeRoomForOneMore(entry->collectionFX);
        effect = clone.GetComponent<ParticleEffect>();
        // Inactive at once, so none of its components runs before it is set up.
        clone.SetActive(false);
        // The component that starts and returns the effect is added if the template lacks it,
        // since the code below uses it without a null check.
        if (!clone.GetComponent<AutoDestructParticle>()) clone.AddComponent<AutoDestructParticle>();
        if (!effect) return;
    }
    SceneObject& object = effect->gameObject();
    object.transform().SetPosition(pos);
    AutoDestructParticle* auto_ = object.GetComponent<AutoDestructParticle>();
    auto_->myContainer = RecordPtr<ParticleContainerData>(entry, *this);
    auto_->playPar = true;
    if (parCount != std::numeric_limits<float>::infinity()) {
        // Scaled from the template's multiplier, not the effect's current one, so reuse does not
        // compound: a template at 1.5 with parCount 2 gives 3 every time.
        const ParticleEffect* source = entry->parFX->GetComponent<ParticleEffect>();
        effect->SetEmissionRateMultiplier((source ? source->EmissionRateMultiplier() : 1.0f) * parCount);
    }
    // Activated last: an update that found no play request and a stopped effect would send it
    // straight back to the pool.
    object.SetActive(true);
}

void ParticleSpawner::Describe(Description<ParticleSpawner>& d) {
    d.Field("parContainer", &ParticleSpawner::parContainer);
}

}  // namespace game
