// On every pooled effect: starts it on the frame after it was handed out, and returns it to
// its pool once it has stopped playing.
#pragma once

#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/scene/RecordPtr.h"
#include "engine/scene/Ref.h"

namespace engine {
class ParticleEffect;
}

namespace game {

struct ParticleContainerData;

class AutoDestructParticle : public engine::Component {
public:
    /// Play on the next frame unless already playing.
    bool playPar = false;
    /// The pool to return to; set at every hand-out. Points into the spawner's list, which it
    /// never resizes; null once the spawner is destroyed (the effect then just stops).
    engine::RecordPtr<ParticleContainerData> myContainer;

    /// Back into the pool, then inactive.
    void DeActivate();

    void OnStart() override;
    void OnUpdate() override;
    static void Describe(engine::Description<AutoDestructParticle>& d);

private:
    engine::Ref<engine::ParticleEffect> parSystem;
};

}  // namespace game
