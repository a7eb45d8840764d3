// The scene fixture with the game's components registered too, as the runner has them: for
// tests of game components (tests/game). Same API as SceneFixture.
#pragma once

#include "game/GameComponents.h"
#include "support/SceneFixture.h"

namespace testing_support {

class GameFixture : public SceneFixture {
protected:
    GameFixture() { game::RegisterComponents(); }
};

}  // namespace testing_support
