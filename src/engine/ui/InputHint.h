// A hint for the first seconds of play: it stays up for `seconds`, or until the player moves
// the named axis or drags a finger sideways, whichever comes first, then fades out through the
// CanvasGroup on its object (if it has one) and its object goes inactive for good.
#pragma once

#include <string>

#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"

namespace engine {

class CanvasGroup;

class InputHint final : public Component {
public:
    static void Describe(Description<InputHint>& d);

    /// How long the hint stays up without input; 0 or less: until input.
    float seconds = 4.0f;
    /// Length of the fade once dismissed; 0: gone at once.
    float fadeSeconds = 0.3f;
    /// Moving this axis (any key or stick on it) dismisses the hint; empty: no axis counts.
    std::string axis = "Horizontal";
    /// A finger moving at least this many pixels sideways in one frame dismisses the hint,
    /// so a tap (a button press) does not; 0 or less: fingers do not count.
    float dragPixels = 2.0f;

    /// Seconds the hint has been up.
    float shownFor = 0.0f;
    /// Seconds into the fade; negative until dismissed.
    float fading = -1.0f;

    void OnUpdate() override;

private:
    bool Dismissing() const;
};

}  // namespace engine
