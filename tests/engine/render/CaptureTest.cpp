// Frames drawn headless and read back: what the scene shows where.
#include <filesystem>
#include <fstream>
#include <functional>

#include "RenderFixture.h"
#include "engine/core/Log.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextLabel.h"
#include "engine/render/Texture.h"
#include "support/TempPath.h"

namespace {
using namespace engine;
using testing_support::RenderFixture;

// Renders small scenes without a window and compares single pixels of the finished frame with the
// colours they should have. A test places a camera and some shapes or queued items, calls Draw()
// or render::RenderFrame() with render::ReadPixels, then looks up pixels through Pixel(), which
// reads the last frame read back. Camera::WorldToScreenPoint picks the pixel for a world point, so
// projection and drawing are checked against each other. Loops that build a fresh scene for each
// case clear the old one first; the texture view test instead lets its changes pile up from case
// to case.
class Capture : public RenderFixture {};

TEST_F(Capture, RedBoxShowsRedAtItsCentreAndClearColourAtTheCorners) {
    const Color sky(0.1f, 0.2f, 0.9f, 1.0f);
    Camera& cam = MakeCamera({0, 0, 0}, sky);
    // The box sits off the view's axis on purpose: covering x 0 to 1 and y -0.2 to 0.8, it does
    // not hold the mirrored point (-0.5, -0.3), so a frame flipped against WorldToScreenPoint
    // would show sky at the probe.
    MakeMesh("box", {0.5f, 0.3f, 6}, MakeMaterial({0.9f, 0.1f, 0.1f, 1}));
    Draw();
    const Vec3 centre = cam.WorldToScreenPoint({0.5f, 0.3f, 6});
    const Color c = Pixel(centre.x, centre.y);
    // The box is lit, so its exact shade depends on the light; the bounds ask only that red
    // clearly dominates. The sky fails them with its red of 0.1 and blue of 0.9.
    EXPECT_GT(c.r, 0.45f);
    EXPECT_LT(c.g, 0.2f);
    EXPECT_LT(c.b, 0.2f);
    EXPECT_EQ(c.a, 1.0f) << "blending must keep the frame opaque";
    for (Vec2 corner : {Vec2(0, 0), Vec2(kWidth - 1, 0), Vec2(0, kHeight - 1), Vec2(kWidth - 1, kHeight - 1)})
        EXPECT_TRUE(Near(Pixel(corner.x, corner.y), sky)) << corner.x << ", " << corner.y;
}

TEST_F(Capture, LabelDrawsPixelsThatDifferFromTheBackground) {
    const Color sky(0.1f, 0.2f, 0.9f, 1.0f);
    MakeCamera({0, 0, 0}, sky);
    SceneObject& o = Make("Label");
    o.transform().SetPosition({0, 0, 5});
    auto& label = o.AddComponent<TextLabel>();
    label.text = "HELLO";
    label.fontSize = 12;

    // Counts over the last frame read back, so a new frame has to be read into pixels_ before each
    // call.
    const auto countDiffering = [&] {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) n += !Near(Pixel(float(x), float(y)), sky);
        return n;
    };
    Draw();
    const int withText = countDiffering();
    EXPECT_GT(withText, 200);
    // White letters in a dark outline: both show.
    bool white = false, dark = false;
    // The middle row crosses the label, which stands on the camera's axis. The sky can pass for
    // neither colour: its red of 0.1 is too low for white, and its green of 0.2 and blue of 0.9
    // are too high for dark.
    for (int x = 0; x < kWidth; ++x) {
        const Color c = Pixel(float(x), kHeight / 2.0f);
        white = white || (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f);
        dark = dark || (c.r < 0.12f && c.g < 0.12f && c.b < 0.3f);
    }
    EXPECT_TRUE(white);
    EXPECT_TRUE(dark);

    // The UI sets the flag every frame from the canvas tree; the world pass alone must skip it.
    label.drawnByCanvas = true;
    render::RenderFrame();
    // Has to succeed before counting: a failed read could leave the earlier frame, with its
    // letters, in pixels_.
    ASSERT_TRUE(render::ReadPixels(pixels_, width_, height_));
    EXPECT_EQ(countDiffering(), 0) << "a label that the UI draws is skipped by the world pass";
}

// Draws one small unlit sphere under each projection and expects it at the pixel
// WorldToScreenPoint names. The point is off centre on both axes, so a wrong sign or scale on
// either would miss it.
TEST_F(Capture, PointLandsWhereWorldToScreenPointSaysForBothProjections) {
    struct Case {
        bool orthographic;
        float size;
    };
    const Vec3 point(1.2f, -1.5f, 8.0f);
    Vec3 screens[2];
    int i = 0;
    // The one size feeds both camera fields, and the projection decides which of them counts: a 60
    // degree field of view in the first case, an orthographic half height of 3 units in the
    // second.
    for (const Case& c : {Case{false, 60.0f}, Case{true, 3.0f}}) {
        scene.Clear();
        Camera& cam = MakeCamera({0, 0, 0}, {0, 0, 0, 1});
        cam.orthographic = c.orthographic;
        cam.fieldOfView = c.size;
        cam.orthographicSize = c.size;
        MakeMesh("sphere", point, MakeMaterial({1, 1, 1, 1}, MaterialShader::Unlit), Vec3(0.5f));
        Draw();
        const Vec3 s = cam.WorldToScreenPoint(point);
        EXPECT_TRUE(Near(Pixel(s.x, s.y), Color(1.0f))) << (c.orthographic ? "orthographic" : "perspective");
        // Twelve pixels to the right must already be background. Without this a sphere drawn far
        // too large would pass, so the sphere's scale and this step belong together.
        EXPECT_TRUE(Near(Pixel(s.x + 12, s.y), Color(0, 0, 0, 1)));
        screens[i++] = s;
    }
    // Guards the test itself: if the orthographic flag did nothing in both the drawing and
    // WorldToScreenPoint, the checks above could still agree.
    EXPECT_GT(std::abs(screens[0].x - screens[1].x), 5.0f) << "the two projections place the point apart";
}

TEST_F(Capture, MaterialPropertiesAsDrawn) {
    const Color blue(0.1f, 0.3f, 0.9f, 1), amber(0.95f, 0.6f, 0.1f, 1);
    struct Case {
        const char* name;
        // A plain function pointer, so the cases' lambdas can capture nothing; they change only
        // the material handed to them.
        void (*set)(Material&);
        float localY;  // where on the box to look, -0.5 bottom .. 0.5 top
        Color expected;
    };
    const Case cases[] = {
        {"plain colour", [](Material&) {}, 0.0f, blue},
        {"flash brightens to white", [](Material& m) { m.SetFloat("_Flash", 1); }, 0.0f, Color(1.0f)},
        {"below the fill level: the fill colour", [](Material& m) { m.SetFloat("_Level", 0.5f); }, -0.3f, amber},
        {"above the fill level: the base colour", [](Material& m) { m.SetFloat("_Level", 0.5f); }, 0.3f, blue},
        {"a fill level under a name the material did not give fills nothing",
         [](Material& m) { m.SetFloat("_FillAmount", 0.5f); }, -0.3f, blue},
        {"emission doubles the colour", [](Material& m) { m.SetFloat("_Emission", 1); }, 0.0f,
         Color(0.2f, 0.6f, 1.0f, 1.0f)},
    };
    for (const Case& c : cases) {
        scene.Clear();
        Camera& cam = MakeCamera({0, 0, 0}, {0, 0, 0, 1});
        auto m = MakeMaterial(blue, MaterialShader::Unlit);
        // The fill level and fill colour are found under names the material chooses. Here they are
        // \"_Level\" and \"_Liquid\", which is why setting \"_FillAmount\" leaves the box blue in
        // the case below the middle.
        m->NameFillProperties("_Level", "_Liquid");
        m->SetColor("_Liquid", amber);
        c.set(*m);
        MakeMesh("box", {0, 0, 6}, m, Vec3(2, 4, 1));
        Draw();
        // The box is 4 units high and 1 deep around z = 6, so its front face is at z = 5.5 and
        // localY -0.3 becomes y = -1.2. A level of 0.5 ends the fill at the box's middle, leaving
        // -0.3 inside it and 0.3 above. For emission, blue (0.1, 0.3, 0.9) doubles to (0.2, 0.6,
        // 1.8), and the last channel stops at 1.
        const Vec3 s = cam.WorldToScreenPoint({0, c.localY * 4.0f, 5.5f});
        EXPECT_TRUE(Near(Pixel(s.x, s.y), c.expected, 0.02f)) << c.name;
    }
}

// The cameras are created in the same order both times, so only depth can change the result. At 1
// the overlay draws after the red clear and its box stays; at -1 it draws first and the red clear
// wipes the box out.
TEST_F(Capture, CamerasDrawLowestDepthFirst) {
    struct Case {
        float overlayDepth;
        bool boxShows;
    };
    for (const Case& c : {Case{1.0f, true}, Case{-1.0f, false}}) {
        scene.Clear();
        // An empty mask makes this camera draw no objects: all it adds is its red clear.
        MakeCamera({0, 0, 0}, {1, 0, 0, 1}).cullingMask = LayerMask{};
        Camera& overlay = MakeCamera({0, 0, 0});
        overlay.depth = c.overlayDepth;
        // Clears depth but not colour, so the red from the first camera survives around the box.
        overlay.clearFlags = CameraClear::Depth;
        MakeMesh("box", {0, 0, 5}, MakeMaterial({1, 1, 1, 1}, MaterialShader::Unlit));
        Draw();
        EXPECT_EQ(Near(Pixel(kWidth / 2.0f, kHeight / 2.0f), Color(1.0f)), c.boxShows) << c.overlayDepth;
        EXPECT_TRUE(Near(Pixel(0, 0), Color(1, 0, 0, 1))) << "the first camera's clear stays around the box";
    }
}

// The white box fills the view behind the quad, so a probe that misses the quad reads white, not
// the black clear colour.
TEST_F(Capture, ScreenItemsDrawOverTheSceneAndTheQueueEmptiesEachFrame) {
    MakeCamera({0, 0, 0}, {0, 0, 0, 1});
    MakeMesh("box", {0, 0, 8}, MakeMaterial({1, 1, 1, 1}, MaterialShader::Unlit), Vec3(10));
    ScreenQuad q;
    q.rect = {{0, 0}, {60, 100}};
    q.color = {0, 1, 0, 1};
    // The rect runs from x = 0 to 60, so half a fill ends at x = 30: the probe at 10 is green, and
    // the one at 45 shows the box.
    q.fillAmount = 0.5f;
    RenderQueue::Submit(q);
    Draw();
    EXPECT_TRUE(Near(Pixel(10, 50), Color(0, 1, 0, 1)));
    EXPECT_TRUE(Near(Pixel(45, 50), Color(1.0f))) << "a half fill covers the left half of the rect";
    EXPECT_TRUE(RenderQueue::ScreenItems().empty());
    // Nothing is submitted before this second frame, so green at the same pixel could only come
    // from an item kept over from the first.
    Draw();
    EXPECT_TRUE(Near(Pixel(10, 50), Color(1.0f))) << "last frame's items are not drawn again";
}

TEST_F(Capture, SpritesLinesAndBillboardsDrawTheirColourWhereTheyAre) {
    const Color green(0.1f, 0.9f, 0.2f, 1.0f);
    struct Case {
        const char* name;
        // Builds the shape either as a scene object or, for the billboard, as an item in the
        // render queue. The scene is empty but for the camera when this runs.
        void (*build)(Scene&, Color);
        Vec3 at;     // a world point on the drawn shape
        Vec3 clear;  // a world point beside it
    };
    const Case cases[] = {
        {"sprite of its size",
         [](Scene& scene, Color c) {
             SceneObject& o = scene.CreateObject("Sprite");
             o.transform().SetPosition({0, 0, 5});
             auto& s = o.AddComponent<SpriteRenderer>();
             s.color = c;
             // Reaches 1 unit to each side and 0.25 up and down, so x = 0.9 is just inside and y =
             // 0.5 is outside. Swapped width and height would fail both probes.
             s.size = {2, 0.5f};
         },
         {0.9f, 0, 5},
         {0, 0.5f, 5}},
        {"line band along its points",
         [](Scene& scene, Color c) {
             SceneObject& o = scene.CreateObject("Line");
             o.transform().SetPosition({0, 0, 5});
             auto& l = o.AddComponent<LineRenderer>();
             l.color = c;
             // The points are local to the object at z = 5. The band is 0.3 wide around y = -1,
             // from -1.15 to -0.85, which leaves the probe at y = -0.5 clear.
             l.width = 0.3f;
             l.SetPositionCount(2);
             l.SetPosition(0, {-1, -1, 0});
             l.SetPosition(1, {1, -1, 0});
         },
         {0.5f, -1, 5},
         {0.5f, -0.5f, 5}},
        {"ring closes back to its first point",
         [](Scene& scene, Color c) {
             SceneObject& o = scene.CreateObject("Ring");
             o.transform().SetPosition({0, 0, 5});
             auto& l = o.AddComponent<LineRenderer>();
             l.color = c;
             l.width = 0.3f;
             // Four points give only three sides by themselves. The probe at (-1, 0) lies on the
             // left side, from the last point back to the first, which exists only because of the
             // loop; the probe in the middle shows that the ring is not filled.
             l.loop = true;
             l.points = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
         },
         {-1, 0, 5},
         {0, 0, 5}},
        {"billboard dot is solid in its middle",
         [](Scene&, Color c) {
             Billboard b;
             b.position = {0.5f, 0.5f, 5};
             // The dot reaches half a unit from its centre, up to y = 1.0, so the probe at y = 1.2
             // is beside it.
             b.size = 1.0f;
             b.color = c;
             RenderQueue::Submit(b);
         },
         {0.5f, 0.5f, 5},
         {0.5f, 1.2f, 5}},
    };
    for (const Case& c : cases) {
        scene.Clear();
        Camera& cam = MakeCamera({0, 0, 0}, {0, 0, 0, 1});
        c.build(scene, green);
        render::RenderFrame();
        ASSERT_TRUE(render::ReadPixels(pixels_, width_, height_));
        const Vec3 at = cam.WorldToScreenPoint(c.at), clear = cam.WorldToScreenPoint(c.clear);
        EXPECT_TRUE(Near(Pixel(at.x, at.y), green, 0.03f)) << c.name;
        EXPECT_TRUE(Near(Pixel(clear.x, clear.y), Color(0, 0, 0, 1))) << c.name;
    }
}

TEST_F(Capture, LitSurfacesShowTheSunAndTheSkyWhateverTheirShape) {
    // A face turned straight at the camera, the sun 60 degrees off it: sky and ground ambient
    // meet half way (0.1) and the sun gives half its 0.5; flat boxes get their light once a
    // face, spheres and two-sided faces at every pixel, and all must agree.
    struct Case {
        const char* name;
        const char* primitive;
        bool doubleSided;
    };
    const Case cases[] = {{"box", "box", false}, {"sphere", "sphere", false}, {"two-sided box", "box", true}};
    for (const Case& c : cases) {
        scene.Clear();
        MakeCamera({0, 0, 0}, {0, 0, 0, 1});
        SceneObject& sun = Make("Sun");
        sun.transform().SetEulerAngles({0, 60, 0});
        auto& light = sun.AddComponent<Light>();
        light.color = Color(0.5f, 0.5f, 0.5f, 1.0f);
        light.intensity = 1.0f;
        light.ambientSky = Color(0.2f, 0.2f, 0.2f, 1.0f);
        light.ambientGround = Color(0.0f, 0.0f, 0.0f, 1.0f);
        auto m = MakeMaterial(Color(1.0f));
        m->doubleSided = c.doubleSided;
        MakeMesh(c.primitive, {0, 0, 6}, m, Vec3(2));
        Draw();
        const Color shown = Pixel(kWidth / 2.0f, kHeight / 2.0f);
        // The ambient 0.1 and the sun's 0.5 * cos 60 = 0.25 add up to 0.35 on a white surface. The
        // sphere can join in because its middle faces the camera just as the box's front does.
        EXPECT_TRUE(Near(shown, Color(0.35f, 0.35f, 0.35f, 1.0f), 0.02f)) << c.name << ": " << shown.r;
    }
}

// The background's share grows evenly from fogStart to fogEnd and stops at 1. With fog from 10 to
// 50, the box of size 12 at z = 35 has its front at 29, so (29 - 10) / 40 = 0.475; the box of size
// 2 at z = 30 has its front at 29 too. The two must match although their fog is worked out
// differently.
TEST_F(Capture, FogBlendsTowardsTheBackgroundWithDistanceForEveryKindOfShape) {
    const Color sky(0.1f, 0.2f, 0.9f, 1.0f), green(0.1f, 0.9f, 0.2f, 1.0f);
    struct Case {
        const char* name;
        float fogStart, fogEnd;  // equal: no fog
        bool sprite;             // built geometry, else a lit mesh
        float size, z;           // the shape's front faces the screen's centre at z - size / 2
        float fog;               // share of the background expected there
    };
    const Case cases[] = {
        {"large mesh beyond the fog's end", 5, 10, false, 8, 20, 1.0f},
        {"sprite beyond the fog's end", 5, 10, true, 8, 20, 1.0f},
        {"small mesh beyond the fog's end (fog at its vertices)", 2, 30, false, 3, 40, 1.0f},
        {"large mesh inside the fog", 10, 50, false, 12, 35, 0.475f},
        {"small mesh inside the fog (fog at its vertices)", 10, 50, false, 2, 30, 0.475f},
        {"mesh without fog", 0, 0, false, 8, 20, 0.0f},
        {"sprite without fog", 0, 0, true, 8, 20, 0.0f},
    };
    for (const Case& c : cases) {
        scene.Clear();
        Camera& cam = MakeCamera({0, 0, 0}, sky);
        cam.fogStart = c.fogStart;
        cam.fogEnd = c.fogEnd;
        if (c.sprite) {
            SceneObject& o = Make("Sprite");
            // A sprite is flat, so it stands where a mesh of that size would have its front face;
            // both kinds then share one distance and one expected value.
            o.transform().SetPosition({0, 0, c.z - c.size / 2});
            auto& s = o.AddComponent<SpriteRenderer>();
            s.color = green;
            s.size = {c.size, c.size};
        } else {
            // Unlit, so that the fog is the only thing that can shift the colour away from green.
            MakeMesh("box", {0, 0, c.z}, MakeMaterial(green, MaterialShader::Unlit), Vec3(c.size));
        }
        Draw();
        const Color shown = Pixel(kWidth / 2.0f, kHeight / 2.0f), expected = glm::mix(green, sky, c.fog);
        EXPECT_TRUE(Near(shown, expected, 0.02f)) << c.name << ": " << shown.r << ", " << shown.g << ", " << shown.b;
    }
}

TEST_F(Capture, AnOpaqueScreenCardHidesTheSceneOnlyWhereItCovers) {
    MakeCamera({0, 0, 0}, {0, 0, 0, 1});
    const Color white(1.0f), blue(0.2f, 0.4f, 0.9f, 1.0f);
    MakeMesh("box", {0, 0, 8}, MakeMaterial(white, MaterialShader::Unlit), Vec3(10));
    // Edges off the pixel grid: the card covers the pixels whose centres it holds, no more.
    ScreenQuad card;
    // A pixel's centre is half a unit past its index. Column 20 has its centre at 20.5, past the
    // edge at 20.3, and is covered; row 30 has its centre at 30.5, short of 30.6, and is not. At
    // the far edges, column 99 (99.5) and row 169 (169.5) are the last ones in.
    card.rect = {{20.3f, 30.6f}, {100.4f, 170.3f}};
    card.color = blue;
    RenderQueue::Submit(card);
    Draw();
    struct Probe {
        int x, y;
        bool onCard;
    };
    // Takes the pixels just inside and just outside each of the four edges, so an edge that is off
    // by one pixel either way shows up.
    const Probe probes[] = {
        {60, 100, true}, {20, 100, true}, {19, 100, false}, {99, 100, true},  {100, 100, false},
        {60, 31, true},  {60, 30, false}, {60, 169, true},  {60, 170, false},
    };
    for (const Probe& p : probes) {
        const Color shown = Pixel(float(p.x), float(p.y));
        EXPECT_TRUE(Near(shown, p.onCard ? blue : white)) << p.x << ", " << p.y << ": " << shown.r << ", " << shown.g;
    }
}

/// Width and height from a PNG's header.
bool PngSize(const std::filesystem::path& file, int& w, int& h) {
    std::ifstream in(file, std::ios::binary);
    // Up to the height, a PNG has 8 signature bytes, the first chunk's length and type at 4 bytes
    // each, then width and height at 4 bytes each: 24 in all.
    unsigned char header[24] = {};
    // Fails for a file that is missing or shorter than the header too; w and h then keep their old
    // values.
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    if (header[0] != 0x89 || header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return false;
    // PNG stores numbers with the highest byte first, so the bytes are put together by hand,
    // whatever the machine's own order. Bytes 0, 0, 2, 28 give 2 * 256 + 28 = 540.
    w = (header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19];
    h = (header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23];
    return true;
}

TEST_F(Capture, TexturesReadTheDrawnScreenBack) {
    const Color sky(0.1f, 0.2f, 0.9f, 1.0f);
    Camera& cam = MakeCamera({0, 0, 0}, sky);
    MakeMesh("box", {0.5f, 0.3f, 6}, MakeMaterial({0.9f, 0.1f, 0.1f, 1}));
    Draw();
    const Vec3 centre = cam.WorldToScreenPoint({0.5f, 0.3f, 6});
    Texture screen(kWidth, kHeight);
    // Copies from the frame just drawn, so it has to follow Draw().
    ASSERT_TRUE(screen.ReadPixels(0, 0, kWidth, kHeight, 0, 0));
    // The box is off centre, so a copy with its rows or columns reversed would read sky here.
    EXPECT_TRUE(Near(screen.GetPixel(int(centre.x), int(centre.y)), Pixel(centre.x, centre.y)));
    EXPECT_TRUE(Near(screen.GetPixel(0, 0), sky));
}

TEST_F(Capture, ACameraDrawsIntoItsTargetTextureBeforeTheScreenShowsIt) {
    // An orthographic view of a red sprite on the left half of its square, far from the scene.
    const Color clear(1.0f, 1.0f, 1.0f, 1.0f);
    Camera& view = MakeCamera({0, -50, 0}, clear);
    // A half height of 1 on a square texture shows x from -1 to 1. The sprite, 1 wide around x =
    // -0.5, fills exactly the left half.
    view.orthographic = true;
    view.orthographicSize = 1.0f;
    auto target = std::make_shared<Texture>(32, 32, "view");
    view.targetTexture = target;
    SceneObject& mark = Make("Mark");
    mark.transform().SetPosition({-0.5f, -50, 1});
    auto& sprite = mark.AddComponent<SpriteRenderer>();
    sprite.color = {0.9f, 0.1f, 0.1f, 1};
    sprite.size = {1, 2};
    // The screen camera looks at a quad that shows the view, unlit.
    const Color sky(0.1f, 0.2f, 0.9f, 1.0f);
    Camera& screen = MakeCamera({0, 0, 0}, sky);
    auto shows = MakeMaterial({1, 1, 1, 1}, MaterialShader::Unlit);
    shows->SetMainTexture(target);
    // The quad also spans x from -1 to 1, so a point on it shows the same x of the view. The two
    // probes at -0.5 and 0.5 would swap if the texture were shown mirrored.
    MakeMesh("quad", {0, 0, 3}, shows, Vec3(2.0f));
    EXPECT_EQ(Camera::Main(), &screen) << "a camera that draws into a texture is never the main one";

    Draw();
    // Column 8 of 32 is x = -1 + 8 / 16 = -0.5, in the middle of the sprite; column 24 is x = 0.5,
    // on the bare clear colour.
    EXPECT_TRUE(Near(target->GetPixel(8, 16), sprite.color, 0.02f)) << "read back after the frame";
    EXPECT_TRUE(Near(target->GetPixel(24, 16), clear, 0.02f));
    const Vec3 left = screen.WorldToScreenPoint({-0.5f, 0, 3}), right = screen.WorldToScreenPoint({0.5f, 0, 3});
    EXPECT_TRUE(Near(Pixel(left.x, left.y), sprite.color, 0.02f)) << "the screen shows this frame's view";
    EXPECT_TRUE(Near(Pixel(right.x, right.y), clear, 0.02f));
    EXPECT_TRUE(Near(Pixel(0, 0), sky)) << "the texture's pass never reaches the screen";
}

// A view into a texture is drawn in frames where the screen shows the texture and what the view
// sees has changed since it was last drawn; the texture keeps the last view in between, so
// the screen shows the same pixels as if it were drawn every frame.
TEST_F(Capture, AViewIntoATextureIsDrawnWhileShownAndChanged) {
    const Color clear(1.0f, 1.0f, 1.0f, 1.0f);
    Camera& view = MakeCamera({0, -50, 0}, clear);
    view.orthographic = true;
    view.orthographicSize = 1.0f;
    // The view sees only the mark on layer 7 and the screen camera only the quad on layer 0, so
    // hiding or showing the quad changes nothing that the view itself sees.
    view.cullingMask = LayerMask::Of(7);
    auto target = std::make_shared<Texture>(32, 32, "view");
    view.targetTexture = target;
    SceneObject& mark = Make("Mark");
    mark.SetLayer(7);
    mark.transform().SetPosition({0, -50, 1});
    auto& sprite = mark.AddComponent<SpriteRenderer>();
    sprite.size = {2, 2};
    Camera& screen = MakeCamera({0, 0, 0}, {0.1f, 0.2f, 0.9f, 1.0f});
    screen.cullingMask = LayerMask::Of(0);
    auto shows = MakeMaterial({1, 1, 1, 1}, MaterialShader::Unlit);
    shows->SetMainTexture(target);
    MeshRenderer& quad = MakeMesh("quad", {0, 0, 3}, shows, Vec3(2.0f));
    const Vec3 centre = screen.WorldToScreenPoint({0, 0, 3});
    // The cases are steps of one story: each starts from the scene and texture the one before
    // left, so their order matters. A count of 2 means that the view and the screen were both
    // drawn, 1 the screen alone.
    struct Case {
        const char* what;
        std::function<void()> change;
        int cameras;
        Color shown;
    };
    const Color red(0.9f, 0.1f, 0.1f, 1), green(0.1f, 0.8f, 0.2f, 1);
    const Case cases[] = {
        {"first shown", [&] { sprite.color = red; }, 2, red},
        {"nothing changed", [] {}, 1, red},
        {"nothing changed, again", [] {}, 1, red},
        {"hidden while the sprite turns green",
         [&] {
             // With the quad gone the middle of the screen shows the screen camera's own
             // background. The sprite's new colour is not drawn yet, but must not be forgotten:
             // the next case expects the view to catch up as soon as the quad is back.
             quad.gameObject().SetActive(false);
             sprite.color = green;
         },
         1, Color(0.1f, 0.2f, 0.9f, 1.0f)},
        {"shown again", [&] { quad.gameObject().SetActive(true); }, 2, green},
        {"the sprite moved off the view",
         [&] {
             // The sprite now covers x from 4 to 6, outside the view's -1 to 1. Leaving the view
             // counts as a change, or the texture would go on showing green.
             mark.transform().SetPosition({5, -50, 1});
         },
         2, clear},
        {"still", [] {}, 1, clear},
        {"the texture's pixels written and applied",
         [&] {
             // Pixels written from outside replace part of the last view, so the view has to be
             // drawn again although nothing in its scene changed.
             target->SetPixel(16, 16, red);
             target->Apply();
         },
         2, clear},
    };
    for (const Case& c : cases) {
        c.change();
        Draw();
        EXPECT_EQ(render::LastFrameStats().cameras, c.cameras) << c.what;
        EXPECT_TRUE(Near(Pixel(centre.x, centre.y), c.shown, 0.02f)) << c.what;
    }
    // This is the pixel the last case painted red; the clear colour here shows that the redraw
    // replaced it.
    EXPECT_TRUE(Near(target->GetPixel(16, 16), clear, 0.02f)) << "read back from the last view";
}

TEST_F(Capture, CapturesAndScreenshotsWritePngsOfTheFrame) {
    MakeCamera({0, 0, 0});
    const auto dir = testing_support::TempPath("render_capture_test");
    // Clears away what an earlier, broken-off run may have left, as an old picture would satisfy
    // the checks below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);

    EXPECT_TRUE(render::CaptureFrame(dir / "frame.png"));
    EXPECT_TRUE(render::SaveScreenshot("540X960 12.png"));
    // A screenshot takes a bare file name only: parent steps, folders, absolute paths, backslashes
    // and an empty name are turned down at the call. CaptureFrame above accepts a full path.
    for (const char* bad : {"../up.png", "sub/dir.png", "/abs.png", "back\\slash.png", ""})
        EXPECT_FALSE(render::SaveScreenshot(bad)) << bad;
    Step();
    int w = 0, h = 0;
    EXPECT_TRUE(PngSize(dir / "frame.png", w, h));
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    EXPECT_TRUE(PngSize(dir / "540X960 12.png", w, h)) << "a screenshot lands in the working directory";
    EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "up.png"));

    // A link planted under the screenshot's name is not followed.
    const auto elsewhere = dir / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    // The link points at a file that does not exist, so writing through it would create
    // stolen.png, which the check below looks for.
    std::filesystem::create_symlink(elsewhere / "stolen.png", dir / "540X960 13.png");
    Log::Clear();
    // True means only that the request was taken. The write fails later, during the frame, and is
    // reported in the log.
    EXPECT_TRUE(render::SaveScreenshot("540X960 13.png"));
    Step();
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "stolen.png"));
    ASSERT_FALSE(Log::Lines().empty());
    EXPECT_EQ(Log::Lines().back().text, "cannot write the screenshot 540X960 13.png");

    // The working directory belongs to the whole process, so it is put back before the folder it
    // points to is removed.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
    // Comes last because the frames above need a backend to draw them.
    render::UseBackend(nullptr);
    EXPECT_FALSE(render::SaveScreenshot("quiet.png")) << "nothing draws: nothing to save";
}

}  // namespace
