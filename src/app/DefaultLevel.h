// The default level's text, embedded into the runner at build time from levels/default.json.
#pragma once

#include <string_view>

namespace embedded {
/// The whole level file, as written; the loader names it "default level".
extern const std::string_view defaultLevel;
}  // namespace embedded
