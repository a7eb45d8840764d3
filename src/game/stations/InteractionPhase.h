// The treatment controller's phase: raised by one each time it is given a station, so a level
// that starts at Oil has its first station cup and its second de-cup. Values above DeCupping
// can occur and act like Oil.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/reflect/FieldTraits.h"

namespace game {

enum class InteractionPhase : int32_t {
    Oil = 0,        ///< the hand only travels
    Cupping = 1,    ///< every cup spot under the hand gets a cup
    DeCupping = 2,  ///< every cup spot under the hand has its cup lifted
};

}  // namespace game

template <>
struct engine::EnumNames<game::InteractionPhase> {
    static constexpr std::array<std::string_view, 3> names{"Oil", "Cupping", "DeCupping"};
};
