// Keeps a rig (a camera, usually) at an offset from a target. It moves after animators and
// before anything is drawn, so it sees the target where the frame leaves it.
#pragma once

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {

class FollowTarget final : public Component {
public:
    static void Describe(Description<FollowTarget>& d);

    Ref<Transform> target;
    /// World-space offset from the target's position.
    Vec3 offset{0.0f, 6.0f, -7.0f};
    /// How much of the target's world position each axis takes (0 keeps only the offset on that axis).
    Vec3 follow{1.0f};
    /// Seconds to close most (63%) of the gap; 0 follows rigidly.
    float smoothing = 0.0f;

    /// Where the rig wants to be now.
    Vec3 DesiredPosition() const;
    /// Moves toward DesiredPosition over `deltaTime` (the renderer calls this once per frame).
    void Advance(float deltaTime);

    void OnStart() override;
};

}  // namespace engine
