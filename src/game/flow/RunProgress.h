// The run's progress bar on the HUD: the distance from where the avatar starts to the end
// wall's first line, filling as the avatar runs, with a marker at each station's entry. The
// track is laid as the run goes, so its end is the platform spawner's limit (where the end area
// will stop) until the end area itself stands further on. The bar fades out once the run ends
// at the wall.
#pragma once

#include <vector>

#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class CanvasGroup;
class Image;
class RectTransform;
}  // namespace engine

namespace game {

class RunProgress : public engine::Component {
public:
    /// The bar's fill: its fill amount is the avatar's share of the distance.
    engine::Ref<engine::Image> fill;
    /// One marker per station of GameManager.interactionAreas, in that order; each is anchored
    /// at its station's share along the bar (its horizontal anchors are set, nothing else).
    std::vector<engine::Ref<engine::RectTransform>> markers;
    /// Fades the whole bar out over `hideSeconds` once the run has ended.
    engine::Ref<engine::CanvasGroup> group;
    float hideSeconds = 0.3f;

    /// World z of the avatar when the run started, and of the end wall's first line.
    float startZ = 0.0f;
    float endZ = 0.0f;
    /// The avatar's share of the distance, 0..1.
    float progress = 0.0f;
    float hiding = 0.0f;

    /// Where the end wall's first line stands or will stand; the avatar's start when the level
    /// has no end area.
    float TrackEndZ() const;
    /// `z`'s share of the way from startZ to endZ, clamped to 0..1.
    float ShareAt(float z) const;

    void OnStart() override;
    void OnUpdate() override;
    static void Describe(engine::Description<RunProgress>& d);
};

}  // namespace game
