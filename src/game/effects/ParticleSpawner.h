// The one entry point for pooled one-shot effects: take an idle effect of a type (or clone its
// template), move it to a point and hand it out; it starts on its next frame.
#pragma once

#include <limits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "game/effects/ParticleContainerData.h"

namespace game {

class ParticleSpawner : public engine::Component {
public:
    static inline engine::Ref<ParticleSpawner> instance;

    /// One entry per effect type; the first entry of a type wins.
    std::vector<ParticleContainerData> parContainer;

    /// Plays an effect of `parType` at `pos` with its template's emission.
    void SpawnFX(ParticleTypes parType, engine::Vec3 pos);
    /// The same with the emission rate multiplier scaled by `parCount`.
    void SpawnFX(ParticleTypes parType, engine::Vec3 pos, int parCount);
    /// `parCount` +infinity leaves the emission alone. Logs "Particle not initialized in
    /// inspector" when no entry serves the type.
    void SpawnParticle(ParticleTypes parType, engine::Vec3 pos, float parCount);

    void OnCreate() override;
    static void Describe(engine::Description<ParticleSpawner>& d);
};

}  // namespace game
