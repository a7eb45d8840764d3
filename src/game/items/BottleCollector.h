// A trigger volume on the side lane that takes bottles away: a bottle that reaches it leaves
// the avatar's follower line and is deactivated. Anything else passes through.
#pragma once

#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/ui/Button.h"

namespace game {

class BottleCollector : public engine::Component {
public:
    /// Optional: raised once for every bottle taken (to reward it, to sound it); nothing when empty.
    engine::Event onCollect;

    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Description<BottleCollector>& d);
};

}  // namespace game
