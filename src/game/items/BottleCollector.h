// A trigger volume on the side lane that takes bottles away: a bottle that reaches it leaves
// the avatar's follower line and is deactivated. Anything else passes through.
#pragma once

#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/ui/Button.h"

namespace game {

class BottleCollector : public engine::Component {
public:
    /// Optional: called once for every bottle taken (e.g. to reward it); nothing when empty.
    engine::OperationCall onCollect;

    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Description<BottleCollector>& d);
};

}  // namespace game
