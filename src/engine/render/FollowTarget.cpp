#include "engine/render/FollowTarget.h"

#include <cmath>

namespace engine {

void FollowTarget::Describe(Description<FollowTarget>& d) {
    d.Field("target", &FollowTarget::target);
    d.Field("offset", &FollowTarget::offset);
    d.Field("follow", &FollowTarget::follow);
    d.Field("smoothing", &FollowTarget::smoothing);
}

Vec3 FollowTarget::DesiredPosition() const {
    const Transform* t = target.Get();
    if (!t) return transform().position();
    return follow * t->position() + offset;
}

void FollowTarget::Advance(float deltaTime) {
    if (!target) return;
    const Vec3 desired = DesiredPosition();
    if (smoothing <= 0.0f) {
        transform().SetPosition(desired);
        return;
    }
    // Frame-rate independent: the same share of the gap closes per second whatever the step.
    const float t = 1.0f - std::exp(-deltaTime / smoothing);
    transform().SetPosition(glm::mix(transform().position(), desired, t));
}

void FollowTarget::OnStart() {
    // The first frame already shows the target framed, not the rig sliding in from its placement.
    if (target) transform().SetPosition(DesiredPosition());
}

}  // namespace engine
