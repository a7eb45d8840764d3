#include "engine/scene/Component.h"

#include "engine/scene/SceneObject.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

bool Component::CanRunRoutines() const { return !destroyed_ && object_ && object_->activeInHierarchy(); }

std::string_view Component::DebugName() const { return object_ ? std::string_view(object_->name()) : "(detached)"; }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled || destroyed_) return;
    enabled_ = enabled;
    if (!object_->live_ || !object_->activeInHierarchy()) return;
    if (enabled) {
        object_->Wake(*this);
    } else if (enableCalled_) {
        enableCalled_ = false;
        OnDisable();
    }
}

}  // namespace engine
