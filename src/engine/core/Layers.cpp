/*
 * Keeps one process-wide table of 32 layer names, which SetNames replaces as a whole and both
 * lookups read; at first only layer 0 has a name.
 */
#include "engine/core/Layers.h"

#include <array>

namespace engine::Layers {
namespace {
std::array<std::string, kCount>& Names() {
    static std::array<std::string, kCount> names{"Default"};
    return names;
}
}  // namespace

void SetNames(const std::string* names, int count) {
    auto& all = Names();
    for (int i = 0; i < kCount; ++i) all[i] = i < count ? names[i] : std::string();
}

int NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so an empty name would match the first of them.
    if (name.empty()) return -1;
    const auto& all = Names();
    for (int i = 0; i < kCount; ++i)
        if (all[i] == name) return i;
    return -1;
}

const std::string& LayerToName(int layer) {
    static const std::string none;
    return layer >= 0 && layer < kCount ? Names()[layer] : none;
}

}  // namespace engine::Layers
