// One floating cash popup: placed with its text, it drifts along +Z at full opacity for a
// little over half a second, then puts itself back into the popup pool.
#pragma once

#include <string>

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class SpriteRenderer;
class TextLabel;
}  // namespace engine

namespace game {

class CashHandler : public engine::Component {
public:
    engine::Ref<engine::TextLabel> cashTxt;
    /// The coin: the first sprite on the popup or its children, looked up at every spawn; may
    /// be absent.
    engine::Ref<engine::SpriteRenderer> coinImg;
    /// The label's colour at the spawn; its alpha is forced to 1 while the popup drifts.
    engine::Color orgCol{1.0f};

    /// Sets the text, moves to `pos` (world) and starts the drift.
    void SpawnPar(engine::Vec3 pos, const std::string& val);
    /// The drift and the return to the pool.
    engine::Routine MoveUp();

    static void Describe(engine::Description<CashHandler>& d);
};

}  // namespace game
