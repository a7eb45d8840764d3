// A small level around one treatment controller: the game manager with both camera rigs, the
// avatar, two stations along +Z and the controller with its hand, a patient with three cup
// spots on a skin plane, their pain spots in front of an orthographic heal camera, and a star
// effect, and the cash popup pool. Options move the avatar, change the stations list or the starting phase.
#pragma once

#include <string>

namespace station_test {

struct LevelOptions {
    /// The avatar's start z; 20 stands in station 0's entry box.
    float playerZ = 20.0f;
    float playerVerSpeed = 10.0f;
    std::string startPhase = "Oil";
    /// JSON list for GameManager.interactionAreas.
    std::string areas = R"([{ "ref": "/Station0" }, { "ref": "/Station1" }])";
    bool station0Active = true;
    /// A collider on the avatar's layer in station 0's entry box, made before the avatar.
    bool decoy = false;
    /// More scene objects (JSON objects separated by commas), laid out after the controller.
    std::string extra = "";
};

// Skin: a plane 2 wide and 3 long at controller-local y 1, z 0..3, so u = (x + 1) / 2 and
// v = z / 3. Heal camera: orthographic size 1, so a spot at (x, z) on the skin is found at
// camera-local (x, 2 z / 3 - 1), one unit in front of the camera.
inline std::string StationLevel(const LevelOptions& o = {}) {
    auto spot = [](int i, float x, float z) {
        const std::string n = std::to_string(i);
        return R"({ "name": "Spot)" + n + R"(", "layer": "Cup", "position": [)" + std::to_string(x) + ", 1, " +
               std::to_string(z) + R"(],
          "components": [
            { "type": "CupPoints", "rad": 1, "painCon": { "ref": "/Treatment/PainSpace/Pain)" +
               n + R"(" } },
            { "type": "BoxCollider", "size": [0.3, 0.3, 0.3] },
            { "type": "MeshRenderer", "mesh": "box", "enabled": false },
            { "type": "LineRenderer" }],
          "children": [{ "name": "FX", "components": [
            { "type": "ParticleEffect", "playOnAwake": false, "duration": 0.1, "startLifetime": 0.1 }] }] })";
    };
    auto pain = [](int i, float x, float z) {
        return R"({ "name": "Pain)" + std::to_string(i) + R"(", "layer": "Pain", "position": [)" + std::to_string(x) +
               ", " + std::to_string(2.0f * z / 3.0f - 1.0f) + R"(, 1],
          "components": [{ "type": "PainController" }, { "type": "SphereCollider", "radius": 0.1 },
                         { "type": "SpriteRenderer", "color": [1, 1, 1, 0] }] })";
    };
    auto station = [](int i, float z) {
        return R"({ "name": "Station)" + std::to_string(i) + R"(", "layer": "Station", "position": [0, 0, )" +
               std::to_string(z) + R"(],
      "components": [{ "type": "InteractionArea", "playerEntryPt": [0, 1, 0], "playerExitPt": [0, 1, 6],
                       "playerChkSize": [3, 2, 0.5], "playerLayer": ["Player"], "interHanLocalPos": [0, 0, 2] }] })";
    };
    std::string decoy = o.decoy ? R"({ "name": "Decoy", "layer": "Player", "position": [1, 1, 20],
      "components": [{ "type": "BoxCollider" }] },)"
                                : "";
    std::string station0 = station(0, 20.0f);
    if (!o.station0Active) station0.insert(station0.find("\"layer\""), "\"active\": false, ");
    return R"({
  "format": "runner-level/1",
  "layers": ["Default", "Player", "Station", "Skin", "Pain", "Cup"],
  "assets": { "meshes": { "plane": { "primitive": "plane" }, "box": { "primitive": "box" } } },
  "templates": [
    { "name": "Cash", "components": [{ "type": "CashHandler", "cashTxt": { "ref": "." } },
                                     { "type": "TextLabel", "color": [1, 0.8, 0.2, 0.3] }],
      "children": [{ "name": "Coin", "components": [{ "type": "SpriteRenderer", "color": [1, 1, 0, 0.2] }] }] }
  ],
  "scene": [
    { "name": "Popups", "components": [{ "type": "ParticleController", "cashupObj": { "ref": "template:Cash" } }] },
    { "name": "GameManager", "components": [{ "type": "GameManager",
        "popCurve": [[0, 0, 1, 1], [1, 1, 1, 1]], "depopCurve": [[0, 1, -1, -1], [1, 0, -1, -1]],
        "normalCam": { "ref": "/RunCam" }, "interactionCam": { "ref": "/StationCam" },
        "interactionAreas": )" +
           o.areas + R"(, "interactionHan": { "ref": "/Treatment" } }] },
    { "name": "RunCam", "components": [{ "type": "Camera" }] },
    { "name": "StationCam", "active": false, "components": [{ "type": "Camera" }] },
    )" + decoy +
           R"(
    { "name": "Player", "tag": "Player", "layer": "Player", "position": [0, 0, )" +
           std::to_string(o.playerZ) + R"(],
      "components": [
        { "type": "PlayerMovement", "horSpeed": 6, "verSpeed": )" +
           std::to_string(o.playerVerSpeed) + R"(, "boundaryX": 2.5, "touchDeltaX": 10,
          "guns": [{ "ref": "Gun" }] },
        { "type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.3, "height": 1.8 }],
      "children": [{ "name": "Gun", "components": [{ "type": "GunController" }] }] },
    )" + station0 +
           ",\n    " + station(1, 60.0f) + R"(,
    { "name": "Treatment", "components": [{ "type": "InteractionHandler",
        "horSpeed": 3, "verSpeed": 1, "boundaryX": 0.8, "gunInitRot": [0, 0, 0], "gunInitPos": [0, 1.5, -1],
        "startPos": [0, 1.5, 0], "chkRad": 0.15,
        "cuppings": [{ "ref": "Patient/Spot0" }, { "ref": "Patient/Spot1" }, { "ref": "Patient/Spot2" }],
        "massageHand": { "ref": "Hand" }, "skinLayer": ["Skin"], "painLayer": ["Pain"], "cupLayer": ["Cup"],
        "healCam": { "ref": "PainSpace/HealCam" }, "interPhase": ")" +
           o.startPhase + R"(", "starFX": { "ref": "Star" } }],
      "children": [
        { "name": "Hand", "position": [0, 1.5, -1], "components": [
            { "type": "MassageHand", "offset": [0, 0, 0.3], "anim": { "ref": "." }, "cup": { "ref": "HeldCup" } },
            { "type": "Animator", "graph": {
                "triggers": ["PlaceIt", "RemoveIt"],
                "states": [{ "name": "Idle", "length": 1, "loop": true },
                           { "name": "PlaceIt", "length": 0.6 }, { "name": "RemoveIt", "length": 0.6 }],
                "transitions": [{ "trigger": "PlaceIt", "to": "PlaceIt" }, { "trigger": "RemoveIt", "to": "RemoveIt" },
                                { "from": "PlaceIt", "atEnd": true, "to": "Idle" },
                                { "from": "RemoveIt", "atEnd": true, "to": "Idle" }] } }],
          "children": [{ "name": "HeldCup" }] },
        { "name": "Star", "components": [{ "type": "ParticleEffect", "playOnAwake": false, "duration": 0.1, "startLifetime": 0.1 }] },
        { "name": "Patient", "children": [
            { "name": "Skin", "layer": "Skin", "position": [0, 1, 1.5], "scale": [2, 1, 3],
              "components": [{ "type": "MeshCollider", "mesh": "plane" }] },
            )" +
           spot(0, 0.0f, 0.8f) + ",\n            " + spot(1, 0.0f, 1.6f) + ",\n            " + spot(2, 0.0f, 2.4f) +
           R"(] },
        { "name": "PainSpace", "position": [0, -20, 0], "children": [
            { "name": "HealCam", "components": [{ "type": "Camera", "orthographic": true, "orthographicSize": 1,
                                                  "enabled": false }] },
            )" +
           pain(0, 0.0f, 0.8f) + ",\n            " + pain(1, 0.0f, 1.6f) + ",\n            " + pain(2, 0.0f, 2.4f) +
           R"(] }] })" + (o.extra.empty() ? std::string() : ",\n    " + o.extra) + R"(
  ]
})";
}

}  // namespace station_test
