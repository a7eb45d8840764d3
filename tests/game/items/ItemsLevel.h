// A small level for bottle, chest-box and end-of-run tests: the game manager with a linear pop
// curve and an oil material, the shine effect pool, the result panels, an avatar without guns,
// and templates of a bullet, a bottle, a chest box and a recyclable crate.
#pragma once

#include <string>

namespace items_test {

/// `avatarSpeed` is the avatar's verSpeed; `extraScene` is appended to the scene list (with a
/// leading comma).
inline std::string ItemsLevel(float avatarSpeed = 0.0f, const std::string& extraScene = "") {
    return R"({
  "format": "runner-level/1",
  "layers": ["Default", "Player", "Target"],
  "assets": {
    "meshes": { "box": { "primitive": "box" } },
    "materials": { "oil": { "shader": "lit", "blend": "alpha", "color": [1, 1, 1, 0.3] } }
  },
  "templates": [
    { "name": "Bullet", "tag": "Bullet",
      "components": [{ "type": "Bullet" }, { "type": "SphereCollider", "radius": 0.2, "isTrigger": true }] },
    { "name": "Crate", "components": [{ "type": "MeshRenderer", "mesh": "box" }, { "type": "AutoDestruct" }] },
    { "name": "Shine", "components": [{ "type": "ParticleEffect", "duration": 0.2, "playOnAwake": false }] },
    { "name": "Bottle", "layer": "Target",
      "components": [
        { "type": "ColorFiller", "incVal": 0.25, "posSet": true, "boundaryX": 2.5, "sideTrackSpeed": 2 },
        { "type": "SpaBottle", "minCreamVal": 0.1, "maxCreamVal": 0.9, "oilMeshRen": { "ref": "Oil" } },
        { "type": "BoxCollider", "size": [0.8, 1, 0.8], "isTrigger": true }],
      "children": [{ "name": "Oil", "components": [{ "type": "MeshRenderer", "mesh": "box" }] }] },
    { "name": "ChestBox", "layer": "Target",
      "components": [
        { "type": "ColorFiller", "fillTxt": { "ref": "Label" }, "boundaryX": 2.5 },
        { "type": "SpaBottle", "minCreamVal": 0, "maxCreamVal": 1, "oilMeshRen": { "ref": "." } },
        { "type": "MeshRenderer", "mesh": "box" },
        { "type": "BoxCollider", "size": [1, 1, 1], "isTrigger": true }],
      "children": [{ "name": "Label", "components": [{ "type": "TextLabel" }] }] }
  ],
  "scene": [
    { "name": "GameManager", "components": [{ "type": "GameManager", "popCurve": [[0, 0, 1, 1], [1, 1, 1, 1]],
                                              "oilMat": "oil", "normalCam": { "ref": "/RunCamera" } }] },
    { "name": "RunCamera" },
    { "name": "Effects", "components": [{ "type": "ParticleSpawner", "parContainer": [
        { "parType": "ShineFX", "parFX": { "ref": "template:Shine" }, "mainContainer": { "ref": "/Effects" } }] }] },
    { "name": "UIManager", "components": [{ "type": "UIManager",
        "successGroup": { "ref": "/HUD/Success" }, "failGroup": { "ref": "/HUD/Fail" } }] },
    { "name": "HUD", "components": [{ "type": "Canvas" }], "children": [
        { "name": "Success", "active": false, "components": [{ "type": "RectTransform" }, { "type": "CanvasGroup", "alpha": 0 }] },
        { "name": "Fail", "active": false, "components": [{ "type": "RectTransform" }, { "type": "CanvasGroup", "alpha": 0 }] }] },
    { "name": "Player", "tag": "Player", "layer": "Player",
      "components": [
        { "type": "PlayerMovement", "verSpeed": )" +
           std::to_string(avatarSpeed) + R"(, "walkDisX": 4, "boundaryX": 2.5,
          "bulletData": { "moveSpeed": 0, "curSpeed": 1, "minSpeed": 1, "maxSpeed": 4,
                          "range": 10, "minRange": 1, "maxRange": 20 } },
        { "type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.35, "height": 1.8 }] })" +
           extraScene + R"(
  ]
})";
}

}  // namespace items_test
