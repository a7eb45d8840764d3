/*
 * Runs one pooled effect from hand-out to return: an update answers the play request, and a later
 * update that finds the effect stopped puts it back in its pool's list and switches the object
 * off.
 */
#include "game/effects/AutoDestructParticle.h"

#include "engine/anim/ParticleEffect.h"
#include "engine/scene/SceneObject.h"
#include "game/effects/ParticleContainerData.h"
#include "game/effects/ParticleTypes.h"

namespace game {

void AutoDestructParticle::OnStart() { parSystem = gameObject().GetComponent<engine::ParticleEffect>(); }

void AutoDestructParticle::OnUpdate() {
    if (!parSystem) return;
    if (playPar && !parSystem->IsPlaying()) {
        // Cleared before playing, so the next update that finds the effect stopped returns it
        // instead of starting it again.
        playPar = false;
        parSystem->Play();
        return;
    }
    if (!parSystem->IsPlaying()) DeActivate();
}

void AutoDestructParticle::DeActivate() {
    if (myContainer && parSystem) myContainer->collectionFX.push_back(parSystem);
    gameObject().SetActive(false);
}

void AutoDestructParticle::Describe(engine::Description<AutoDestructParticle>& d) {
    d.Field("playPar", &AutoDestructParticle::playPar);
    d.State("parSystem", &AutoDestructParticle::parSystem);
    d.State("myContainer", &AutoDestructParticle::myContainer);
}

}  // namespace game
