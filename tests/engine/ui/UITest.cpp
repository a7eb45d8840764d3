/*
 * Tests the interface from level text to screen: layout, drawing order, fading, pointer hits and
 * button calls. Most tests load one small HUD, change something, step the frame loop, then ask the
 * UI to submit its items and compare the queued quads and texts in screen pixels, origin
 * lower-left. Pointer input goes through the same loop, by script or by mouse state, and ends in a
 * counter on another object. The screen size and the render queue are shared by the whole process,
 * so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/InputScript.h"
#include "engine/reflect/Description.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/TextLabel.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UI.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

// The target of button clicks. Describing Next as an operation is what lets a level's onClick name
// it; the count shows how often the call arrived.
class Counter : public Component {
public:
    int clicks = 0;
    void Next() { ++clicks; }
    static void Describe(Description<Counter>& d) {
        d.State("clicks", &Counter::clicks);
        d.Operation("Next", &Counter::Next);
    }
};

// At the default 540 x 960 screen a 1080 x 1920 reference gives half a pixel per canvas unit.
const char* kHud = R"({
  "format": "runner-level/1",
  "scene": [
    { "name": "Manager", "components": [{ "type": "Counter" }] },
    { "name": "HUD",
      "components": [{ "type": "Canvas" },
                     { "type": "CanvasScaler", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0 }],
      "children": [
        { "name": "Panel",
          "components": [{ "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
                         { "type": "CanvasGroup", "alpha": 0.5 }],
          "children": [
            { "name": "Backdrop",
              "components": [{ "type": "RectTransform", "sizeDelta": [800, 1200] },
                             { "type": "Image", "color": [1, 0, 0, 0.8] }] },
            { "name": "Badge",
              "components": [{ "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1] },
                             { "type": "CanvasGroup", "alpha": 0.5 },
                             { "type": "Image", "color": [0, 0, 1, 1], "raycastTarget": false }] },
            { "name": "Title",
              "components": [{ "type": "RectTransform", "anchoredPosition": [0, 400], "sizeDelta": [600, 100] },
                             { "type": "TextLabel", "text": "Well done", "fontSize": 40 }] },
            { "name": "Next",
              "components": [{ "type": "RectTransform", "anchoredPosition": [0, -300], "sizeDelta": [400, 120] },
                             { "type": "Image", "color": [0, 1, 0, 1] },
                             { "type": "Button", "onClick": { "target": { "ref": "/Manager" }, "operation": "Next" } }] }
          ] }
      ] }
  ]
})";

// The expected pixel positions assume the 540 x 960 screen set here. A test may change the size,
// so the destructor puts it back.
class UITest : public testing_support::SceneFixture {
protected:
    UITest() {
        RegisterComponent<Counter>("Counter");
        Screen::SetSize(540, 960);
        RenderQueue::Clear();
    }
    ~UITest() override {
        Screen::SetSize(540, 960);
        RenderQueue::Clear();
    }

    int Clicks() { return scene.Find("Manager")->GetComponent<Counter>()->clicks; }
    // The path must exist, since the result of Find is dereferenced unchecked. Tests that expect
    // an object to be gone call scene.Find themselves.
    SceneObject& Object(const char* path) { return *scene.Find(path); }

    // The frame's screen items as the UI submits them (the renderer empties the queue each frame).
    const std::vector<RenderQueue::ScreenItem>& Drawn() {
        // Without this, items from an earlier call would still be in the queue and be counted
        // twice. The returned reference is to the queue itself, so the next call changes what it
        // shows.
        RenderQueue::Clear();
        UI::Draw();
        return RenderQueue::ScreenItems();
    }
    // Finds a quad by its exact rgb, leaving out alpha because groups change it. The pointer goes
    // into the render queue and holds only until the next call of Drawn or QuadOfColor, so check
    // one quad before fetching another. Null when no such quad is drawn.
    const ScreenQuad* QuadOfColor(Vec3 rgb) {
        for (const auto& item : Drawn())
            if (item.kind == RenderQueue::ScreenItem::Kind::Quad && Vec3(item.quad.color) == rgb) return &item.quad;
        return nullptr;
    }
};

void ExpectRect(const ScreenRect& r, Vec2 min, Vec2 max) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3f);
    EXPECT_NEAR(r.min.y, min.y, 1e-3f);
    EXPECT_NEAR(r.max.x, max.x, 1e-3f);
    EXPECT_NEAR(r.max.y, max.y, 1e-3f);
}

// The button is 400 x 120 units, 300 below the centre, at half a pixel a unit: x 170 to 370, y 300
// to 360 on screen. The point (400, 330) misses it but lies on the backdrop, and (270, 330) is its
// centre.
TEST_F(UITest, ScriptedClickOnTheButtonCallsItsOperationAndAClickBesideItDoesNot) {
    LoadLevel(kHud);
    InputScript script;
    script.Load(R"([{"t": 0.1, "click": "Next"}, {"t": 0.5, "click": [400, 330]}, {"t": 0.9, "click": [270, 330]}])",
                "clicks.json");
    // Runs in the input phase so that the frame's later phases see the scripted pointer. The hook
    // refers to the local `script`, so the loop must not be stepped once this test has returned.
    loop.AddHook(FramePhase::Input, [&] { script.Apply(Time::Elapsed()); });
    // Twelve frames are 0.4 s, so the three batches end at 0.4, 0.8 and 1.2 s and each contains
    // just one of the scripted clicks.
    Step(12);
    EXPECT_EQ(Clicks(), 1) << "by the button's object name";
    Step(12);
    EXPECT_EQ(Clicks(), 1) << "beside the button, on the backdrop";
    Step(12);
    EXPECT_EQ(Clicks(), 2) << "on the button's screen point";

    // A mouse press that leaves the button before its release clicks nothing.
    Input::SetMouse({270, 330}, true);
    Step();
    EXPECT_TRUE(Object("HUD/Panel/Next").GetComponent<Button>()->IsPressed());
    // Still held, but 130 pixels right of the button's edge. The press began on the button, and
    // only the release outside keeps it from counting.
    Input::SetMouse({500, 330}, true);
    Step();
    Input::SetMouse({500, 330}, false);
    Step(2);
    EXPECT_EQ(Clicks(), 2);
}

TEST_F(UITest, ElementsArePlacedInScreenPixelsAndTheirTransformsSayWhere) {
    SceneObject& hud = Make("HUD");
    hud.AddComponent<Canvas>();
    hud.AddComponent<CanvasScaler>().referenceResolution = {1080, 1920};
    SceneObject& e = Make("E", &hud);
    RectTransform& rt = e.AddComponent<RectTransform>();
    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Vec2 at, min, max;
    };
    // The pivot lands on the anchor point plus half the anchored position, and the size is the
    // anchors' span plus half of sizeDelta. Upper-right: (540, 960) + (-10, -10) = (530, 950), and
    // 50 pixels back from there gives 480, 900. Stretched: 540 - 50 = 490 wide and 960 - 100 = 860
    // high, centred on (270, 480).
    const Case cases[] = {
        {"from the lower-left corner",
         {0, 0},
         {0, 0},
         {.5f, .5f},
         {100, 200},
         {80, 40},
         {50, 100},
         {30, 90},
         {70, 110}},
        {"from the upper-right corner",
         {1, 1},
         {1, 1},
         {1, 1},
         {-20, -20},
         {100, 100},
         {530, 950},
         {480, 900},
         {530, 950}},
        {"stretched with a margin", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-100, -200}, {270, 480}, {25, 50}, {515, 910}},
        {"bottom centre", {.5f, 0}, {.5f, 0}, {.5f, 0}, {0, 40}, {200, 50}, {270, 20}, {220, 20}, {320, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.sizeDelta = c.sizeDelta;
        // Called last because it places the element from the fields assigned above. No frame is
        // stepped in this loop, so a plain assignment after it would not show in the checks.
        rt.SetAnchoredPosition(c.anchoredPosition);
        EXPECT_EQ(e.transform().position(), Vec3(c.at, 0.0f)) << "placed at once by the setter";
        ExpectRect(rt.ScreenRectangle(), c.min, c.max);
    }

    // Every frame lays out again from the screen size: twice the pixels, twice the distance.
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.pivot = {.5f, .5f};
    rt.anchoredPosition = {100, 200};
    // The screen now equals the reference, so the scale is 1 and (100, 200) units are as many
    // pixels. The position was assigned as a plain field this time, so the step has to do the
    // layout.
    Screen::SetSize(1080, 1920);
    Step();
    EXPECT_EQ(e.transform().position(), Vec3(100, 200, 0));

    // Scaling an element scales its children about its pivot, as a pop would.
    SceneObject& child = Make("Child", &e);
    RectTransform& c = child.AddComponent<RectTransform>();
    c.sizeDelta = {20, 10};
    c.SetAnchoredPosition({30, 0});
    e.transform().SetLocalScale(Vec3(2.0f));
    Step();
    // The parent's pivot is at (100, 200) and its scale is 2, so the child's offset of 30 becomes
    // 60 and x is 160. Its 20 x 10 rectangle grows to 40 x 20 around that point.
    EXPECT_EQ(child.transform().position(), Vec3(160, 200, 0));
    ExpectRect(c.ScreenRectangle(), {140, 190}, {180, 210});
}

// The UI keeps each canvas's elements and their components from one change of the tree's shape
// to the next, and reads switches as it draws: every kind of change shows in the next frame.
TEST_F(UITest, WhatIsDrawnFollowsTheTreeItsComponentsAndTheirSwitches) {
    LoadLevel(kHud);
    const Vec3 red{1, 0, 0}, blue{0, 0, 1}, green{0, 1, 0}, yellow{1, 1, 0};
    // Has no canvas on it or above it, so whatever is moved under it leaves the interface.
    SceneObject& outside = Make("Outside");
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<Vec3> drawn;  // quads by colour, in drawing order
    };
    // The cases run in order on one scene, and each starts from the tree the one before left.
    // Reordering or dropping one changes what the later ones should expect.
    const Case cases[] = {
        {"as loaded", [] {}, {red, blue, green}},
        {"a panel switched off", [&] { Object("HUD/Panel/Badge").SetActive(false); }, {red, green}},
        {"switched on, an image disabled",
         [&] {
             Object("HUD/Panel/Badge").SetActive(true);
             Object("HUD/Panel/Backdrop").GetComponent<Image>()->SetEnabled(false);
         },
         {blue, green}},
        {"moved out of the canvas",
         [&] {
             Object("HUD/Panel/Backdrop").GetComponent<Image>()->SetEnabled(true);
             // From here the button's path is Outside/Next, which is why the next case looks it up
             // there. Put back, it becomes the last child of the panel and is again drawn last.
             Object("HUD/Panel/Next").transform().SetParent(&outside.transform());
         },
         {red, blue}},
        {"moved back, last among its siblings",
         [&] { Object("Outside/Next").transform().SetParent(&Object("HUD/Panel").transform()); },
         {red, blue, green}},
        {"an image added at run time",
         [&] { Object("HUD/Panel/Title").AddComponent<Image>().color = Color(yellow, 1.0f); },
         {red, blue, yellow, green}},
        {"an element destroyed", [&] { Scene::Destroy(Object("HUD/Panel/Badge")); }, {red, yellow, green}},
        {"a canvas inside the canvas, the outer one disabled",
         [&] {
             Object("HUD/Panel").AddComponent<Canvas>();
             // The outer canvas no longer draws, but the canvas just added to the panel takes over
             // the panel's subtree, so the same three quads remain.
             Object("HUD").GetComponent<Canvas>()->SetEnabled(false);
         },
         {red, yellow, green}},
        {"the inner canvas's object switched off", [&] { Object("HUD/Panel").SetActive(false); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // The step lets the frame act on the change, such as freeing a destroyed object, before
        // the drawing is looked at.
        Step();
        std::vector<Vec3> drawn;
        for (const auto& item : Drawn())
            if (item.kind == RenderQueue::ScreenItem::Kind::Quad) drawn.push_back(Vec3(item.quad.color));
        EXPECT_EQ(drawn, c.drawn);
    }
    // Laid out by the inner canvas alone: its own scale of one pixel a unit, no scaler.
    Object("HUD/Panel").SetActive(true);
    Step();
    const ScreenQuad* backdrop = QuadOfColor(red);
    ASSERT_TRUE(backdrop);
    // With one pixel a unit the backdrop is its full 800 x 1200 around the screen's centre (270,
    // 480): 270 - 400 = -130 and 480 - 600 = -120. It reaches past the screen and is not cut to
    // it.
    ExpectRect(backdrop->rect, {-130, -120}, {670, 1080});
}

// Follows the drawnByCanvas flag through every way a label can come under a canvas or leave it:
// the label moves, a canvas is added above it or destroyed, or the label is created there. The
// flag is checked after a step each time, not straight after the change.
TEST_F(UITest, ALabelIsDrawnByTheCanvasExactlyWhileItIsUnderOne) {
    LoadLevel(kHud);
    SceneObject& world = Make("World");
    TextLabel& title = *Object("HUD/Panel/Title").GetComponent<TextLabel>();
    Step();
    EXPECT_TRUE(title.drawnByCanvas);
    title.transform().SetParent(&world.transform());
    Step();
    EXPECT_FALSE(title.drawnByCanvas) << "moved into the world";
    // A canvas that comes to an object above it takes the label, enabled or not.
    world.AddComponent<Canvas>().SetEnabled(false);
    Step();
    EXPECT_TRUE(title.drawnByCanvas);
    // Destroys only the canvas component; the object and the label under it live on, so the label
    // returns to the world.
    Scene::Destroy(*world.GetComponent<Canvas>());
    Step();
    EXPECT_FALSE(title.drawnByCanvas);
    // A label made under a canvas during play.
    SceneObject& late = Make("Late", &Object("HUD/Panel"));
    late.AddComponent<RectTransform>();
    TextLabel& label = late.AddComponent<TextLabel>();
    label.text = "+1";
    Step();
    EXPECT_TRUE(label.drawnByCanvas);
}

TEST_F(UITest, AnElementIsLaidOutAgainWhenItsParentsRectChangesOrItsTransformWasMoved) {
    LoadLevel(kHud);
    Step();
    SceneObject& badge = Object("HUD/Panel/Badge");
    // A copy, taken while the panel still fills the screen, so later layouts do not alter it.
    const Vec3 placed = badge.transform().position();
    // The badge hangs from its parent's upper-left corner; a narrower, shorter panel moves it.
    Object("HUD/Panel").GetComponent<RectTransform>()->sizeDelta = {-200, -400};
    Step();
    // At half a pixel a unit the panel loses 100 pixels of width and 200 of height, shared between
    // opposite sides. Its left edge therefore moves right by 50 and its top edge down by 100.
    EXPECT_EQ(badge.transform().position(), placed + Vec3(50, -100, 0));
    // A transform moved by hand goes back to where its rect places it at the next layout.
    badge.transform().SetLocalPosition({1, 2, 3});
    Step();
    EXPECT_EQ(badge.transform().position(), placed + Vec3(50, -100, 0));
}

TEST_F(UITest, ScalerFollowsWidthHeightOrABlendOfBoth) {
    SceneObject& hud = Make("HUD");
    hud.AddComponent<Canvas>();
    CanvasScaler& scaler = hud.AddComponent<CanvasScaler>();
    scaler.referenceResolution = {1080, 1920};
    struct Case {
        int width, height;
        float match, scale;
    };
    // At 540 x 960 width and height both give 0.5, so the blend cannot matter. On a square screen
    // they differ: 0.926 by width, 0.521 by height. Halfway, the expected scale is 1000 / 1500,
    // with 1500 midway between 1080 and 1920, and not the scales' own average of 0.723. A match of
    // 3 acts as 1.
    const Case cases[] = {
        {540, 960, 0.0f, 0.5f},
        {540, 960, 1.0f, 0.5f},
        {1000, 1000, 0.0f, 1000.0f / 1080},
        {1000, 1000, 1.0f, 1000.0f / 1920},
        {1000, 1000, 0.5f, 1.0f / 1.5f},
        {1000, 1000, 3.0f, 1000.0f / 1920},
    };
    for (const Case& c : cases) {
        Screen::SetSize(c.width, c.height);
        scaler.matchWidthOrHeight = c.match;
        // No frame is stepped, so ScaleFactor has to work from the current screen size and match.
        EXPECT_NEAR(hud.GetComponent<Canvas>()->ScaleFactor(), c.scale, 1e-6f)
            << c.width << "x" << c.height << " match " << c.match;
    }
}

TEST_F(UITest, CanvasGroupAlphaMultipliesWhatIsDrawnBelowIt) {
    LoadLevel(kHud);
    Step();
    const ScreenQuad* backdrop = QuadOfColor({1, 0, 0});
    ASSERT_TRUE(backdrop);
    // The image's own alpha of 0.8 times the panel group's 0.5. The badge is opaque but sits under
    // two groups of 0.5, its own and the panel's, which gives 0.25.
    EXPECT_FLOAT_EQ(backdrop->color.a, 0.8f * 0.5f);
    ExpectRect(backdrop->rect, {70, 180}, {470, 780});
    const ScreenQuad* badge = QuadOfColor({0, 0, 1});
    ASSERT_TRUE(badge);
    EXPECT_FLOAT_EQ(badge->color.a, 0.25f) << "nested groups multiply";

    // Drawn is called without a step, so the group's alpha is read while drawing. The title's text
    // has to vanish too, since the whole queue must be empty.
    Object("HUD/Panel").GetComponent<CanvasGroup>()->alpha = 0.0f;
    EXPECT_TRUE(Drawn().empty()) << "a group at alpha 0 draws nothing below it";
}

TEST_F(UITest, LabelsUnderACanvasAreDrawnByItScaledAndFaded) {
    LoadLevel(kHud);
    SceneObject& world = Make("WorldLabel");
    world.AddComponent<TextLabel>().text = "5";
    Step();
    const ScreenText* title = nullptr;
    // Keeps the last text found. A world label wrongly drawn after the title would replace it here
    // and fail the text comparison.
    for (const auto& item : Drawn())
        if (item.kind == RenderQueue::ScreenItem::Kind::Text) title = &item.text;
    ASSERT_TRUE(title);
    EXPECT_EQ(*title->text, "Well done");
    EXPECT_FLOAT_EQ(title->fontSize, 20.0f) << "40 canvas units at half a pixel each";
    EXPECT_FLOAT_EQ(title->color.a, 0.5f);
    // 600 x 100 units are 300 x 50 pixels, and 400 units above the centre puts the middle at (270,
    // 480 + 200): x from 120 to 420, y from 655 to 705.
    ExpectRect(title->rect, {120, 655}, {420, 705});
    EXPECT_TRUE(Object("HUD/Panel/Title").GetComponent<TextLabel>()->drawnByCanvas);
    EXPECT_FALSE(world.GetComponent<TextLabel>()->drawnByCanvas) << "labels in the world stay the renderer's";
}

TEST_F(UITest, PointerOverInterfaceSeesRaycastTargetsOnly) {
    LoadLevel(kHud);
    Step();
    struct Case {
        const char* what;
        Vec2 point;
        bool over;
        bool onButton;
    };
    // The panel's rectangle covers the whole screen, yet the last point counts as empty: a
    // rectangle without an image takes no pointer.
    const Case cases[] = {
        {"the button", {270, 330}, true, true},
        {"the backdrop", {100, 500}, true, false},
        {"an image that is no raycast target", {20, 940}, false, false},
        {"empty screen", {520, 100}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input::SetMouse(c.point, false);
        // IsPointerOverUIObject takes no point and answers for the mouse, so a frame is run with
        // its new position. ButtonAt is given its point directly.
        Step();
        EXPECT_EQ(UI::IsPointerOverUIObject(), c.over);
        EXPECT_EQ(UI::ButtonAt(c.point) != nullptr, c.onButton);
    }
    Object("HUD/Panel").GetComponent<CanvasGroup>()->blocksRaycasts = false;
    EXPECT_FALSE(UI::IsPointOverUIObject({270, 330})) << "a group can let the pointer through";
    Object("HUD/Panel").SetActive(false);
    // Blocking is switched back on while the panel is inactive, so the check below can fail the
    // pointer only because of the inactive object, not the group.
    Object("HUD/Panel").GetComponent<CanvasGroup>()->blocksRaycasts = true;
    EXPECT_FALSE(UI::IsPointOverUIObject({270, 330})) << "inactive elements take no pointer";
}

TEST_F(UITest, AButtonWhoseTargetWasDestroyedCallsNothing) {
    // The button's own object offers the same operation: a destroyed target must not fall back to it.
    LoadLevel(R"({"format": "runner-level/1", "scene": [
        {"name": "Manager", "components": [{"type": "Counter"}]},
        {"name": "B", "components": [{"type": "Counter"},
                                     {"type": "Button", "onClick": {"target": {"ref": "/Manager"}, "operation": "Next"}}]}]})");
    Button& button = *Object("B").GetComponent<Button>();
    Counter& own = *Object("B").GetComponent<Counter>();
    // Shows that the reference works while its target lives, so the later failure can only come
    // from the destruction.
    EXPECT_TRUE(button.onClick.Invoke(Object("B")));
    EXPECT_EQ(Clicks(), 1);
    Scene::Destroy(Object("Manager"));
    // The step lets the destroyed object be freed; the check after it makes sure it is really gone
    // before the button is tried again.
    Step();
    ASSERT_EQ(scene.Find("Manager"), nullptr);
    EXPECT_FALSE(button.onClick.Invoke(Object("B"))) << "the target is gone: a failure, not a success";
    // Clicking must cope with the failed call as well. The button's own counter staying at 0
    // proves that the call was not redirected.
    button.Click();
    EXPECT_EQ(own.clicks, 0) << "the call went to the button's own object";
}

TEST_F(UITest, ButtonCallsAreCheckedWhenTheLevelLoads) {
    struct Case {
        const char* onClick;
        const char* message;
    };
    // Each message starts with the path of the faulty value, where given, so a level's author can
    // find it. With no target the reference is ".", the button's own object, and object B has no
    // component here that offers Next.
    const Case cases[] = {
        {R"({"target": {"ref": "/Manager"}, "operation": "Nxt"})",
         "/scene/1/components/0/onClick/target: reference \"/Manager\": expected an object with a component that has "
         "the operation \"Nxt\""},
        {R"({"operation": "Next"})", "/scene/1/components/0/onClick/operation: reference \".\": expected an object"},
        {R"({"target": {"ref": "/Manager"}, "operation": "Next", "argument": 3})",
         "expected no \"argument\" for the operation \"Next\", which takes none"},
        {R"({"target": "/Manager", "operation": "Next"})", "/onClick/target: expected a reference"},
    };
    for (const Case& c : cases) {
        try {
            LoadLevel(std::string(R"({"format": "runner-level/1", "scene": [
                {"name": "Manager", "components": [{"type": "Counter"}]},
                {"name": "B", "components": [{"type": "Button", "onClick": )") +
                      c.onClick + "}]}]}");
            // Reached only when the faulty level loads without an exception, which would leave the
            // mistake to be found at the first click.
            ADD_FAILURE() << "loaded: " << c.onClick;
        } catch (const LevelError& e) {
            // Looks for the message anywhere in the text, so a case may give just the part that
            // matters.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
