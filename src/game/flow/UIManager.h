// The result panels: after a run ends, one of two panels fades in; its Next button starts a
// new run by reloading the level. Both panels lie hidden (inactive) in the level until then.
#pragma once

#include "engine/reflect/Description.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"

namespace engine {
class CanvasGroup;
}

namespace game {

class UIManager : public engine::Component {
public:
    /// The one panel manager of the running level.
    static inline engine::Ref<UIManager> instance;

    engine::Ref<engine::CanvasGroup> successGroup;
    engine::Ref<engine::CanvasGroup> failGroup;

    /// A new routine: waits `delay` seconds, then starts the fade-in of the success (or failure)
    /// panel on this manager, over half a second along GameManager::popCurve, and ends without
    /// waiting for the fade. Whoever starts it owns the wait.
    engine::Routine ShowCompleted(bool success, float delay);
    /// Reloads the level with build index 0 at the end of the frame: a fresh run. Bound to the
    /// panels' Next buttons; the game itself never calls it.
    void Next();

    void OnCreate() override;
    // Moments the level binds (a sound, most often); nothing happens when left empty.
    /// The success panel begins to show.
    engine::Event onSuccessShown;
    /// The failure panel begins to show.
    engine::Event onFailShown;

    static void Describe(engine::Description<UIManager>& d);
};

}  // namespace game
