/*
 * Turns a snapshot of the run into a timed score display. OnEnable takes the counts, resets the
 * clock and draws the opening state; OnUpdate then advances the clock and redraws until the
 * sequence is over. ShowAt works out labels and stars from the time and the snapshot alone, so a
 * long frame skips ahead without leaving a step undone. The snapshot must come first, as the
 * rating word and the drawing both read it.
 */
#include "game/flow/ResultPanel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/render/TextLabel.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "game/flow/GameManager.h"
#include "game/items/ColorFiller.h"
#include "game/stations/InteractionHandler.h"

namespace game {
using namespace engine;

namespace {
// A star swells to this on lighting up.
constexpr float kStarPop = 0.35f;

// Built on the stack: the labels are rewritten every frame of the count.
void ShowCount(TextLabel* label, int value, int of, bool withTotal) {
    if (!label) return;
    // An int takes at most 11 characters, so two with the separator need 25 of the 32. No
    // terminator is written; the view carries the length.
    char text[32];
    char* end = std::to_chars(text, text + 12, value).ptr;
    if (withTotal) {
        end = std::copy_n(" / ", 3, end);
        end = std::to_chars(end, text + sizeof text, of).ptr;
    }
    label->SetText(std::string_view(text, size_t(end - text)));
}

// The small addition keeps a product just short of a whole number from showing one too few:
// 9.99995 becomes 10.00005 and shows 10. A value of 7 at t = 0.5 shows 3.
int CountedUp(int value, float t) { return int(std::floor(float(value) * Clamp01(t) + 0.0001f)); }
}  // namespace

void ResultPanel::TakeCounts() {
    const GameManager* manager = GameManager::instance.Get();
    diamonds = manager ? manager->totalDiamonds : 0;
    const InteractionHandler* han = manager ? manager->interactionHan.Get() : nullptr;
    cupsPlaced = han ? han->cupsPlaced : 0;
    cupSpots = han ? han->cupSpots : 0;
    boxes = 0;
    boxesBurst = 0;
    for (const ColorFiller* box : Scene::All<ColorFiller>()) {
        if (!box->isEndArea) continue;
        ++boxes;
        if (box->oilComp) ++boxesBurst;
    }
    const float share = boxes > 0 ? float(boxesBurst) / float(boxes) : 0.0f;
    // One star is given, plus one per threshold reached: 6 of 9 boxes is 0.67, so thresholds 0.5
    // and 0.9 make 2 stars.
    starCount = 1;
    for (float needed : starShares)
        if (share >= needed) ++starCount;
    // Capped at the stars the panel has, yet never below 1, so that starCount - 1 can index
    // ratingTexts.
    starCount = std::min(starCount, std::max(1, int(stars.size())));
}

void ResultPanel::OnEnable() {
    TakeCounts();
    shownFor = 0.0f;
    if (ratingTxt && starCount >= 1 && size_t(starCount - 1) < ratingTexts.size())
        ratingTxt->SetText(ratingTexts[size_t(starCount - 1)]);
    ShowAt(0.0f);
}

void ResultPanel::ShowAt(float t) {
    // Each count runs in its own slot of countSeconds, in the order the run met them.
    const float slot = countSeconds > 0.0f ? countSeconds : 1e-6f;
    // Time measured in slots: with a delay of 0.3 and 0.5 per count, t = 1.05 gives 1.5, so
    // diamonds are complete, cups half-way and boxes still at 0.
    const float k = (t - countDelay) / slot;
    ShowCount(diamondsTxt.Get(), CountedUp(diamonds, k), 0, false);
    ShowCount(cupsTxt.Get(), CountedUp(cupsPlaced, k - 1.0f), cupSpots, true);
    ShowCount(boxesTxt.Get(), CountedUp(boxesBurst, k - 2.0f), boxes, true);
    const float starsFrom = countDelay + 3.0f * (countSeconds > 0.0f ? countSeconds : 0.0f);
    for (size_t i = 0; i < stars.size(); ++i) {
        Image* star = stars[i].Get();
        if (!star) continue;
        const float since = t - (starsFrom + float(i) * starSeconds);
        const bool lit = int(i) < starCount && since >= 0.0f;
        star->color = lit ? starOnColor : starOffColor;
        // Half a sine wave: the scale goes from 1 to 1.35 and back within starSeconds. A
        // starSeconds of 0 gives no swell and no division.
        const float pop = lit && since < starSeconds && starSeconds > 0.0f ? std::sin(kPi * since / starSeconds) : 0.0f;
        star->transform().SetLocalScale(Vec3(1.0f + kStarPop * pop, 1.0f + kStarPop * pop, 1.0f));
    }
}

void ResultPanel::OnUpdate() {
    // The last star settles one starSeconds before this end. The test reads the clock before it
    // advances, so one frame past the end is still drawn and leaves the stars at scale 1.
    const float end = countDelay + 3.0f * countSeconds + float(stars.size() + 1) * starSeconds;
    if (shownFor > end) return;
    shownFor += Time::DeltaTime();
    ShowAt(shownFor);
}

void ResultPanel::Describe(Description<ResultPanel>& d) {
    d.Field("diamondsTxt", &ResultPanel::diamondsTxt);
    d.Field("cupsTxt", &ResultPanel::cupsTxt);
    d.Field("boxesTxt", &ResultPanel::boxesTxt);
    d.Field("stars", &ResultPanel::stars);
    d.Field("starOnColor", &ResultPanel::starOnColor);
    d.Field("starOffColor", &ResultPanel::starOffColor);
    d.Field("starShares", &ResultPanel::starShares);
    d.Field("ratingTxt", &ResultPanel::ratingTxt);
    d.Field("ratingTexts", &ResultPanel::ratingTexts);
    d.Field("countDelay", &ResultPanel::countDelay);
    d.Field("countSeconds", &ResultPanel::countSeconds);
    d.Field("starSeconds", &ResultPanel::starSeconds);
    d.State("diamonds", &ResultPanel::diamonds);
    d.State("cupsPlaced", &ResultPanel::cupsPlaced);
    d.State("cupSpots", &ResultPanel::cupSpots);
    d.State("boxesBurst", &ResultPanel::boxesBurst);
    d.State("boxes", &ResultPanel::boxes);
    d.State("starCount", &ResultPanel::starCount);
    d.State("shownFor", &ResultPanel::shownFor);
}

}  // namespace game
