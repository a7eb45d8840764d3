// A camera target that stays at x = 0 and a fixed height, level with the avatar along the
// track; a station camera rig follows it.
#pragma once

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace game {

class MakeupCamTar : public engine::Component {
public:
    engine::Ref<engine::Transform> player;
    float yOffset = 0.0f;
    engine::Vec3 pos{0.0f};

    void OnUpdate() override;
    static void Describe(engine::Description<MakeupCamTar>& d);
};

}  // namespace game
