// The pooled effect types; each value's name also names its pool's folder object.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/reflect/FieldTraits.h"

namespace game {
enum class ParticleTypes : int32_t { ShootFX = 0, SpawnFX = 1, ShineFX = 2 };
}

template <>
struct engine::EnumNames<game::ParticleTypes> {
    static constexpr std::array<std::string_view, 3> names{"ShootFX", "SpawnFX", "ShineFX"};
};
