// A small level for track tests: the game manager (one skip zone [100, 150], off unless
// `managerFields` says so, e.g. `, "skipZ": true`), an avatar standing still
// at the origin and three item templates A, B, C of depth 1, 2 and 3 that return to their pool
// 20 behind the avatar. `extraScene` is appended to the scene list (with a leading comma).
#pragma once

#include <string>

namespace track_test {

inline std::string TrackLevel(const std::string& extraScene, const std::string& managerFields = "",
                              const std::string& extraTemplates = "") {
    return R"({
  "format": "runner-level/1",
  "layers": ["Default", "Player"],
  "assets": { "meshes": { "box": { "primitive": "box" } } },
  "templates": [
    { "name": "A", "position": [0, 0.5, 0], "rotation": [0, 90, 0],
      "components": [{ "type": "MeshRenderer", "mesh": "box" }, { "type": "AutoDestruct" }] },
    { "name": "B", "scale": [1, 1, 2],
      "components": [{ "type": "MeshRenderer", "mesh": "box" }, { "type": "AutoDestruct" }] },
    { "name": "C", "scale": [1, 1, 3],
      "components": [{ "type": "MeshRenderer", "mesh": "box" }, { "type": "AutoDestruct" }] })" +
           extraTemplates + R"(
  ],
  "scene": [
    { "name": "GameManager", "components": [{ "type": "GameManager", "skipStartZ": [100], "skipEndZ": [150])" +
           managerFields + R"( }] },
    { "name": "Player", "tag": "Player", "layer": "Player",
      "components": [{ "type": "PlayerMovement", "bulletData": { "curSpeed": 0.001, "minSpeed": 0.001, "maxSpeed": 0.002 },
                       "verSpeed": 0 }] })" +
           extraScene + R"(
  ]
})";
}

}  // namespace track_test
