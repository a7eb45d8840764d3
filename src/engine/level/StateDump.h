// The state dump: every scene object with its world placement and every described field and
// state of its components, in the level file's own form.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>

namespace engine {

class Scene;

namespace StateDump {
/// {"frame": frames, "time": seconds, "objects": [...]}.
nlohmann::ordered_json Build(const Scene& scene, uint64_t frames, double time);
}  // namespace StateDump

}  // namespace engine
