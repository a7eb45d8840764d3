// The pool of floating cash popups: a label with a coin that shows an amount at a point in the
// world, drifts along +Z for half a second and returns itself here. Feedback only; no money
// total changes.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"

namespace game {

class CashHandler;

class ParticleController : public engine::Component {
public:
    static inline engine::Ref<ParticleController> instance;

    /// Idle popups, all inactive; taken from the front, returned to the back.
    std::vector<engine::Ref<CashHandler>> inactiveCash;
    /// Spawn template of a popup; its root carries a CashHandler.
    engine::Ref<engine::SceneObject> cashupObj;

    /// Shows `powerVal` 0.2 above `pos` (world), reusing an idle popup or cloning the template
    /// under this object when none is idle.
    void SpawnPar(engine::Vec3 pos, const std::string& powerVal);

    void OnCreate() override;
    // Moments the level binds (a sound, most often); nothing happens when left empty.
    /// A cash popup appeared.
    engine::Event onPopup;

    static void Describe(engine::Description<ParticleController>& d);
};

}  // namespace game
