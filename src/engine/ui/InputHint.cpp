/*
 * Times a hint, then fades it and deactivates its object; the sign of fading tells the two phases
 * apart.
 */
#include "engine/ui/InputHint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

void InputHint::Describe(Description<InputHint>& d) {
    d.Field("seconds", &InputHint::seconds);
    d.Field("fadeSeconds", &InputHint::fadeSeconds);
    d.Field("axis", &InputHint::axis);
    d.Field("dragPixels", &InputHint::dragPixels);
    d.State("shownFor", &InputHint::shownFor);
    d.State("fading", &InputHint::fading);
}

bool InputHint::Dismissing() const {
    if (seconds > 0.0f && shownFor >= seconds) return true;
    if (!axis.empty() && Input::GetAxisRaw(axis) != 0.0f) return true;
    if (dragPixels > 0.0f) {
        for (int i = 0; i < Input::TouchCount(); ++i)
            if (std::abs(Input::GetTouch(i).deltaPosition.x) >= dragPixels) return true;
    }
    return false;
}

void InputHint::OnUpdate() {
    const float dt = Time::DeltaTime();
    if (fading < 0.0f) {
        shownFor += dt;
        if (!Dismissing()) return;
        // The fade starts at zero in the dismissing frame, and time is added from the next update
        // on.
        fading = 0.0f;
    } else {
        fading += dt;
    }
    CanvasGroup* group = gameObject().GetComponent<CanvasGroup>();
    // Tested before the division below, so a fadeSeconds of 0 never divides.
    if (fading >= fadeSeconds) {
        if (group) group->alpha = 0.0f;
        gameObject().SetActive(false);
        return;
    }
    // The minimum keeps the fade from brightening a group that is already dimmer: 0.15 s into 0.3
    // s caps alpha at 0.5.
    if (group) group->alpha = std::min(group->alpha, 1.0f - fading / fadeSeconds);
}

}  // namespace engine
