// Tweens of the game's toolkit, run on a bare owner component against one target object.
#pragma once

#include <functional>

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "support/GameFixture.h"

namespace testing_support {

class TweenFixture : public GameFixture {
public:
    /// Any component will do as an owner; tweens never look at theirs.
    class Owner : public engine::Component {};

    TweenFixture() : ownerObject(Make("owner")), target(Make("target")) { owner = &ownerObject.AddComponent<Owner>(); }
    bool Running() const { return owner->RunningRoutineCount() > 0; }
    /// Steps until the owner's routines have ended (counting the frame in which they end),
    /// calling `each` after every frame; returns the frames run.
    int RunToEnd(const std::function<void()>& each = {}, int limit = 300) {
        int frames = 0;
        while (Running() && frames < limit) {
            Step();
            ++frames;
            if (each) each();
        }
        return frames;
    }

    engine::SceneObject& ownerObject;
    engine::SceneObject& target;
    Owner* owner = nullptr;
    engine::Curve linear = engine::Curve::Linear(0, 1);
};

}  // namespace testing_support
