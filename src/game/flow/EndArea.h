// The finish of the track: it builds the wall of chest boxes line by line (one line per frame,
// from its creation), and while the run is on it keeps itself just beyond the last platform
// laid. Its GameCompleted switches to the end camera with confetti; nothing in the game calls it.
#pragma once

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class ParticleEffect;
}

namespace game {

class SpawnController;

class EndArea : public engine::Component {
public:
    static inline engine::Ref<EndArea> instance;

    /// The stream that lays the track's platforms; its nextPos marks the end of the track.
    engine::Ref<SpawnController> platformSpawner;
    /// Distance along +Z from the end of the platforms to the end area.
    float platformOffsetZ = 0.0f;
    /// Played by GameCompleted; may be absent.
    engine::Ref<engine::ParticleEffect> confettiFX;
    /// Template of a chest box (a ColorFiller with its SpaBottle and label).
    engine::Ref<engine::SceneObject> chestboxObj;
    /// Lines of the wall, one behind the other (a level gives 0 to kMaxLines).
    int chestboxCols = 0;
    /// Parent of the boxes (expected to move with the end area); box positions are local to it.
    engine::Ref<engine::Transform> chestBoxContainer;
    /// x: between the boxes of a line; z: between lines; y plays no part.
    engine::Vec3 chestboxDis{0.0f};
    /// Local position of the centre box of the first line.
    engine::Vec3 chestInitPos{0.0f};
    /// Strength of the first line's boxes (a level gives at most kMaxStrength either way).
    int initChestStrength = 0;
    /// Strength added per line (at most kMaxStrength either way). A line whose sum leaves the
    /// int range shows the nearest strength an int holds.
    int strengthInc = 0;
    /// The end camera rig, switched on by GameCompleted.
    engine::Ref<engine::SceneObject> endCam;
    /// The world z where the end area last placed itself.
    float endCheckPos = 0.0f;

    /// A new routine building the wall: line i (3 boxes centred on chestInitPos.x, strength
    /// initChestStrength + strengthInc x i) at the end of each frame until chestboxCols lines stand.
    engine::Routine SpawnChestBox();

    static constexpr int kMaxLines = 10000;
    static constexpr int kMaxStrength = 1000000000;
    /// Run camera off, end camera on, confetti.
    void GameCompleted();

    void OnCreate() override;
    /// While the run is on: stands at the platform spawner's nextPos.z + platformOffsetZ, x and
    /// y unchanged. Once it has ended the end area stays where it is.
    void OnUpdate() override;
    static void Describe(engine::Description<EndArea>& d);
};

}  // namespace game
