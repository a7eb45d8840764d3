// The state of the run. Only GameManager::GameCompleted writes it; a new run is a level reload.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/reflect/FieldTraits.h"

namespace game {

enum class GameState : int32_t {
    Playing = 0,    ///< the run is on; the value at start
    Completed = 1,  ///< ended in success
    Failed = 2,     ///< ended in failure
    FillRack = 3,   ///< declared for the level data; nothing sets it
};

}  // namespace game

template <>
struct engine::EnumNames<game::GameState> {
    static constexpr std::array<std::string_view, 4> names{"Playing", "Completed", "Failed", "FillRack"};
};
