#include <gtest/gtest.h>

#include "engine/core/Screen.h"
#include "engine/render/TextLabel.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/GameManager.h"
#include "support/GameFixture.h"

using namespace engine;
using game::GameManager;

namespace {
// A camera at the origin looking along +Z, the avatar standing 10 ahead of it (the run over, so
// it stays put), a HUD laid out for twice the 540 x 960 screen, its gem 100 units in from the
// top-left corner. The flight's curve holds still for its first tenth, so the start stays visible
// after the flight's first step (which runs inside IncreaseDiamond).
constexpr const char* kLevel = R"({
  "format": "runner-level/1",
  "assets": { "curves": { "pop": [[0, 0, 0, 0], [0.1, 0, 0, 0], [1, 1, 0, 0]] } },
  "templates": [
    { "name": "DiamondImg", "active": false, "components": [
        { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "sizeDelta": [72, 72] },
        { "type": "Image", "raycastTarget": false } ] }
  ],
  "scene": [
    { "name": "GameManager", "components": [
        { "type": "GameManager", "popCurve": "pop", "gameState": "Completed",
          "diamondImg": { "ref": "template:DiamondImg" }, "diamondImgCon": { "ref": "/HUD/Diamonds" },
          "diamondScr": { "ref": "/HUD/Count" }, "tardiamondIcon": { "ref": "/HUD/Icon" },
          "canvasScaler": { "ref": "/HUD" } } ] },
    { "name": "Camera", "tag": "MainCamera", "components": [{ "type": "Camera" }] },
    { "name": "Player", "tag": "Player", "position": [0, 0, 10], "components": [{ "type": "PlayerMovement" }] },
    { "name": "HUD", "components": [
        { "type": "Canvas" },
        { "type": "CanvasScaler", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0 } ],
      "children": [
        { "name": "Icon", "components": [
            { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "anchoredPosition": [100, -100] },
            { "type": "Image" } ] },
        { "name": "Count", "components": [{ "type": "RectTransform" }, { "type": "TextLabel", "text": "0" }] },
        { "name": "Diamonds", "components": [
            { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] } ] }
      ] }
  ]
})";

class DiamondCounterTest : public testing_support::GameFixture {
protected:
    DiamondCounterTest() {
        Screen::SetSize(540, 960);
        LoadLevel(kLevel);
        Step();
        gm = GameManager::instance.Get();
        label = scene.Find("HUD/Count")->GetComponent<TextLabel>();
    }
    /// The image a call just sent: the last clone under the container, or the pool's taken one.
    static RectTransform& RectOf(const Ref<Image>& image) { return *image->gameObject().GetComponent<RectTransform>(); }
    /// Frames until `image` is back among the spares.
    int FramesToLand(const Ref<Image>& image, int limit = 60) {
        int frames = 0;
        auto pooled = [&] {
            for (const Ref<Image>& spare : gm->diamondImgs)
                if (spare == image) return true;
            return false;
        };
        while (!pooled() && frames < limit) {
            Step();
            ++frames;
        }
        return frames;
    }
    Ref<Image> Flying() const {
        Transform& container = scene.Find("HUD/Diamonds")->transform();
        for (int i = container.childCount() - 1; i >= 0; --i) {
            Ref<Image> image = container.GetChild(i).gameObject().GetComponent<Image>();
            if (image && image->gameObject().activeSelf()) return image;
        }
        return {};
    }

    GameManager* gm = nullptr;
    TextLabel* label = nullptr;
    /// The gem's place in the reference units of the canvas: 100 in from the left, 100 down from
    /// the top of 1920.
    const Vec2 target{100, 1820};
};
}  // namespace

TEST_F(DiamondCounterTest, TheTotalShowsAtOnceAndTheImageLandsOnTheGem) {
    gm->IncreaseDiamond(5);
    EXPECT_EQ(gm->totalDiamonds, 5);
    EXPECT_EQ(label->text, "5") << "shown before the image arrives";
    Ref<Image> image = Flying();
    ASSERT_TRUE(image);
    // The avatar sits at the screen's centre, (270, 480) pixels: (540, 960) in reference units.
    EXPECT_LE(glm::distance(RectOf(image).anchoredPosition, Vec2(540, 960)), 30.0f + 1e-3f);

    const int frames = FramesToLand(image);
    // 1 or 2 per second: 15 or 30 steps of 1/30 s, the end one wait later (float sums may add one).
    EXPECT_TRUE((frames >= 15 && frames <= 16) || (frames >= 30 && frames <= 31)) << frames;
    EXPECT_FALSE(image->gameObject().activeSelf());
    EXPECT_EQ(RectOf(image).anchoredPosition, target);

    gm->IncreaseDiamond(-7);
    EXPECT_EQ(label->text, "-2") << "a negative amount lowers the count and still flies";
    EXPECT_EQ(Flying(), image) << "the spare is reused";
    EXPECT_TRUE(gm->diamondImgs.empty());
}

TEST_F(DiamondCounterTest, TwoFlightsUseTwoImagesAndTheFirstToArriveGoesNext) {
    Random::Seed(11);
    gm->IncreaseDiamond(1);
    const Ref<Image> first = Flying();
    gm->IncreaseDiamond(1);
    const Ref<Image> second = Flying();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(label->text, "2");
    Step(40);
    ASSERT_EQ(gm->diamondImgs.size(), 2u);
    const Ref<Image> arrivedFirst = gm->diamondImgs[0];
    gm->IncreaseDiamond(1);
    EXPECT_EQ(Flying(), arrivedFirst);
    ASSERT_EQ(gm->diamondImgs.size(), 1u);
    EXPECT_NE(gm->diamondImgs[0], arrivedFirst);
    EXPECT_EQ(scene.Find("HUD/Diamonds")->transform().childCount(), 2) << "images are made only as needed";
}

TEST_F(DiamondCounterTest, EveryImageStartsInsideTheCircleAroundTheAvatar) {
    for (int i = 0; i < 20; ++i) {
        gm->IncreaseDiamond(1);
        const Ref<Image> image = Flying();
        ASSERT_TRUE(image);
        EXPECT_LE(glm::distance(RectOf(image).anchoredPosition, Vec2(540, 960)), 30.0f + 1e-3f);
        FramesToLand(image);
    }
    EXPECT_EQ(gm->diamondImgs.size(), 1u) << "one at a time needs one image";
    EXPECT_EQ(gm->totalDiamonds, 20);
}
