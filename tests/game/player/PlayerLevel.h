// A small level around the avatar for player tests: the game manager, a bullet template, three
// guns and optional extra scene objects (targets, stations).
#pragma once

#include <string>

namespace player_test {

/// `guns` is the JSON of the gun objects' components (the same for all three); `extraScene`
/// is appended to the scene list (with a leading comma).
inline std::string PlayerLevel(const std::string& gunComponents = R"([{"type": "GunController"}])",
                               const std::string& extraScene = "") {
    auto gun = [&](int i) {
        return std::string(R"({"name": "Gun)") + std::to_string(i) + R"(", "active": )" + (i == 0 ? "true" : "false") +
               R"(, "components": )" + gunComponents + "}";
    };
    return R"({
  "format": "runner-level/1",
  "layers": ["Default", "Player", "Target", "Station"],
  "templates": [
    { "name": "Bullet", "tag": "Bullet", "components": [{ "type": "Bullet", "rotSpeed": 90 }] }
  ],
  "scene": [
    { "name": "GameManager", "components": [{ "type": "GameManager", "popCurve": [[0, 0, 1, 1], [1, 1, 1, 1]] }] },
    { "name": "Bullets" },
    { "name": "Player", "tag": "Player", "layer": "Player", "position": [0.5, 0, 0],
      "components": [{ "type": "PlayerMovement",
        "bulletData": { "moveSpeed": 30, "curSpeed": 1, "minSpeed": 1, "maxSpeed": 4,
                        "range": 9, "minRange": 6, "maxRange": 20 },
        "horSpeed": 6, "verSpeed": 9, "boundaryX": 2.5, "touchDeltaX": 20,
        "bulletContainer": { "ref": "/Bullets" }, "bulletObj": { "ref": "template:Bullet" },
        "shootingLayer": ["Target"], "interactionLayer": ["Station"], "bulletOffset": [0, 1, 0.5],
        "guns": [{ "ref": "Guns/Gun0" }, { "ref": "Guns/Gun1" }, { "ref": "Guns/Gun2" }],
        "interAvoidanceDis": 6 }],
      "children": [{ "name": "Guns", "children": [)" +
           gun(0) + ", " + gun(1) + ", " + gun(2) + R"(] }] })" + extraScene + R"(
  ]
})";
}

}  // namespace player_test
