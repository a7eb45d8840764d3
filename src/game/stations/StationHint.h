// The station's guidance on the HUD: from the moment a cupping or de-cupping station takes the
// view until its exit, a hint says what to do (with a finger sweeping along the drag) and a counter shows
// the spots treated of the station's spots, popping on each one. The hint fades at the first
// drag and comes back when the player has done nothing for `idleSeconds`; hint and counter go
// when the station ends.
#pragma once

#include <string>

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class CanvasGroup;
class RectTransform;
class TextLabel;
}  // namespace engine

namespace game {

class InteractionHandler;

class StationHint : public engine::Component {
public:
    /// The treatment controller whose stations are guided.
    engine::Ref<InteractionHandler> interactionHan;
    /// What the hint says at a cupping and at a de-cupping station.
    std::string cuppingText;
    std::string deCuppingText;
    /// The hint: its group fades, its label takes the station's text.
    engine::Ref<engine::CanvasGroup> hintGroup;
    engine::Ref<engine::TextLabel> hintTxt;
    /// The finger icon: sweeps `fingerTravel` canvas units either side of where the level
    /// put it, once every `fingerPeriod` seconds.
    engine::Ref<engine::RectTransform> finger;
    float fingerTravel = 0.0f;
    float fingerPeriod = 1.0f;
    /// "treated / spots".
    engine::Ref<engine::TextLabel> counterTxt;
    /// Shown for the station's length: the counter's panel; null: the counter's own object.
    engine::Ref<engine::SceneObject> counterBox;
    /// The counter's pop on each cup: scale at its peak, and its length.
    float popScale = 1.3f;
    float popSeconds = 0.25f;
    /// Without input for this long, the hint returns.
    float idleSeconds = 2.0f;
    float fadeSeconds = 0.25f;
    /// Moving this axis counts as input; so does a finger moving `dragPixels` sideways in a frame.
    std::string axis = "Horizontal";
    float dragPixels = 2.0f;

    /// A station that treats cups has the view or the hand.
    bool guiding = false;
    /// The hint is wanted on screen (it fades toward it).
    bool hintWanted = false;
    float hintAlpha = 0.0f;
    float idleFor = 0.0f;
    float fingerTime = 0.0f;
    int treated = 0;
    int spots = 0;
    float popLeft = 0.0f;
    engine::Vec2 fingerRest{0.0f};
    engine::Vec3 counterScale{1.0f};

    /// Spots of the current station the hand has treated: those whose collider the hand has
    /// switched off (a station's end switches them all back on).
    int CountTreated() const;

    void OnStart() override;
    void OnUpdate() override;
    static void Describe(engine::Description<StationHint>& d);

private:
    bool PlayerActs() const;
    void Show(bool on);
    void ShowCount();
};

}  // namespace game
