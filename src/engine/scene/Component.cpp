/*
 * Answers whether a component may act from its own state and its object's, and leaves enabling to
 * Lifecycle.
 */
#include "engine/scene/Component.h"

#include "Lifecycle.h"
#include "engine/scene/SceneObject.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }

bool Component::IsActiveAndEnabled() const {
    // object_ is null until Lifecycle::Attach sets it, so an unattached component is never active.
    return enabled_ && !IsDestroyed() && object_ && object_->activeInHierarchy();
}

bool Component::CanRunRoutines() const { return !IsDestroyed() && object_ && object_->activeInHierarchy(); }

std::string_view Component::DebugName() const { return object_ ? std::string_view(object_->name()) : "(detached)"; }

void Component::SetEnabled(bool enabled) { Lifecycle::SetEnabled(*this, enabled); }

}  // namespace engine
