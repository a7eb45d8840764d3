// The 32 object layers, named by the level file, and masks over them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

/// A set of layers; bit i stands for layer i.
struct LayerMask {
    uint32_t bits = 0;
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
    static LayerMask All() { return {0xffffffffu}; }
    static LayerMask Of(int layer) { return {1u << layer}; }
    bool operator==(const LayerMask&) const = default;
};

namespace Layers {
inline constexpr int kCount = 32;
/// Names layers 0..n-1; the rest become unnamed.
void SetNames(const std::string* names, int count);
/// -1 when no layer has this name.
int NameToLayer(std::string_view name);
/// "" for an unnamed layer.
const std::string& LayerToName(int layer);
}  // namespace Layers

}  // namespace engine
