// The run's score on a result panel: diamonds collected, cups placed of all the spots offered,
// chest boxes burst of all the wall's boxes, counted up one after the other once the panel
// shows, then one to three stars from the share of boxes burst. The counts are taken when the
// panel's object becomes active (the panel manager's fade does that), so they are the run's.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Image;
class TextLabel;
}  // namespace engine

namespace game {

class ResultPanel : public engine::Component {
public:
    engine::Ref<engine::TextLabel> diamondsTxt;
    engine::Ref<engine::TextLabel> cupsTxt;
    engine::Ref<engine::TextLabel> boxesTxt;
    /// The stars in the order they are earned; the first is always earned.
    std::vector<engine::Ref<engine::Image>> stars;
    engine::Color starOnColor{1.0f, 0.82f, 0.2f, 1.0f};
    engine::Color starOffColor{0.3f, 0.3f, 0.35f, 0.6f};
    /// Shares of boxes burst that earn the second, third, ... star.
    std::vector<float> starShares;
    /// Shows the earned star count's word (element 0 for one star); left alone past the list.
    engine::Ref<engine::TextLabel> ratingTxt;
    std::vector<std::string> ratingTexts;
    /// Seconds before the first count starts, and to count each one up.
    float countDelay = 0.0f;
    float countSeconds = 0.5f;
    /// Seconds between two stars lighting up.
    float starSeconds = 0.25f;

    /// The run's counts, taken as the panel shows.
    int diamonds = 0;
    int cupsPlaced = 0;
    int cupSpots = 0;
    int boxesBurst = 0;
    int boxes = 0;
    int starCount = 0;
    /// Seconds since the panel showed.
    float shownFor = 0.0f;

    /// Takes the run's counts from the game manager, the treatment controller and the end
    /// wall's boxes, and the stars they earn.
    void TakeCounts();

    void OnEnable() override;
    void OnUpdate() override;
    static void Describe(engine::Description<ResultPanel>& d);

private:
    void ShowAt(float t);
};

}  // namespace game
