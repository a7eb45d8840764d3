// What the render module promises without drawing a pixel: per-renderer material copies,
// world bounds, projections, batching, camera rigs and the level's render assets.
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "engine/core/MeshData.h"
#include "engine/core/Screen.h"
#include "engine/platform/SystemFonts.h"
#include "engine/reflect/Description.h"
#include "engine/render/Camera.h"
#include "engine/render/FollowTarget.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextLabel.h"
#include "engine/render/Texture.h"
#include "support/ExpectNear.h"
#include "support/SceneFixture.h"

namespace {
using namespace engine;
using testing_support::SceneFixture;

using testing_support::ExpectNear;

// The one template names the same material in both slots, so that a write to one slot can be shown
// not to reach the other.
const char* const kGateLevel = R"({
  "format": "runner-level/1",
  "assets": {
    "meshes": { "box": { "primitive": "box" } },
    "materials": { "gate": { "shader": "lit", "color": [1, 1, 1, 1], "floats": { "_Flash": 0 } } }
  },
  "templates": [
    { "name": "Gate", "components": [{ "type": "MeshRenderer", "mesh": "box", "materials": ["gate", "gate"] }] }
  ]
})";

class MaterialCopies : public SceneFixture {};

// Renderers share the level's material until they write to it; the first write gives the slot a
// copy of its own. The test writes through one clone, then looks at the template, the asset and a
// second clone for any trace of it.
TEST_F(MaterialCopies, WritingThroughOneCloneLeavesTheTemplateAndOtherClonesAlone) {
    LoadLevel(kGateLevel);
    SceneObject& gate = *scene.FindTemplate("Gate");
    MeshRenderer& a = *Scene::Clone(gate).GetComponent<MeshRenderer>();
    MeshRenderer& b = *Scene::Clone(gate).GetComponent<MeshRenderer>();
    // Held from before any write, so later checks can compare both its colour and its identity.
    const std::shared_ptr<Material> shared = gate.GetComponent<MeshRenderer>()->sharedMaterial(0);

    a.SetColor("_Color", {1, 0, 0, 1});
    a.SetFloat("_Flash", 0.5f, 1);
    EXPECT_EQ(a.GetColor("_Color"), Color(1, 0, 0, 1));
    EXPECT_EQ(a.GetFloat("_Flash", 1), 0.5f);
    EXPECT_EQ(a.GetFloat("_Flash", 0), 0.0f) << "each material slot has its own copy";
    EXPECT_EQ(shared->color(), Color(1.0f)) << "the level's asset never changes";
    EXPECT_EQ(b.GetColor("_Color"), Color(1.0f));
    // Comparing pointers is stricter than comparing colours: an untouched copy would look the same
    // but fail here.
    EXPECT_EQ(b.sharedMaterial(0), shared) << "a renderer that never wrote still shares the asset";
    EXPECT_EQ(gate.GetComponent<MeshRenderer>()->sharedMaterial(0), shared);
    // Two calls must give the same object. A fresh copy on each call would lose what was written
    // through the one before.
    EXPECT_EQ(a.material(0), a.material(0)) << "the copy is made once";

    // A clone of a renderer that owns a copy starts from its look but writes to its own.
    MeshRenderer& a2 = *Scene::Clone(a.gameObject()).GetComponent<MeshRenderer>();
    EXPECT_EQ(a2.GetColor("_Color"), Color(1, 0, 0, 1));
    a2.SetColor("_Color", {0, 1, 0, 1});
    EXPECT_EQ(a.GetColor("_Color"), Color(1, 0, 0, 1));

    // A newly assigned material is shared again until the next write.
    a.SetSharedMaterial(0, shared);
    // The slot owned a copy earlier, so this write has to make a new one; writing straight into
    // the assigned material would turn the shared asset blue.
    a.SetColor("_Color", {0, 0, 1, 1});
    EXPECT_EQ(shared->color(), Color(1.0f));
}

TEST(WorldBounds, BoxOfTheTransformedMesh) {
    struct Case {
        const char* name;
        Vec3 position, euler, scale;
        Vec3 center, extents;
    };
    // Half the diagonal of a 2 x 2 square: turned by 45 degrees, half sides of 1 reach cos 45 +
    // sin 45 = 1.414 along x and y.
    const float r2 = std::sqrt(2.0f);
    // The box primitive has sides of 1, so extents are half the scale: {2, 1, 4} gives {1, 0.5,
    // 2}, and a quarter turn about Y makes that {2, 0.5, 1}. A mirrored scale of -2 must still
    // give a positive extent of 1.
    const Case cases[] = {
        {"moved and scaled", {1, 2, 3}, {0, 0, 0}, {2, 1, 4}, {1, 2, 3}, {1, 0.5f, 2}},
        {"quarter turn about Y swaps x and z", {0, 0, 0}, {0, 90, 0}, {2, 1, 4}, {0, 0, 0}, {2, 0.5f, 1}},
        {"45 degrees about Z widens x and y", {0, 1, 0}, {0, 0, 45}, {2, 2, 2}, {0, 1, 0}, {r2, r2, 1}},
        {"mirrored scale", {0, 0, 0}, {0, 0, 0}, {-2, 1, 1}, {0, 0, 0}, {1, 0.5f, 0.5f}},
    };
    Scene scene;
    for (const Case& c : cases) {
        SceneObject& o = scene.CreateObject(c.name);
        o.transform().SetPosition(c.position);
        o.transform().SetEulerAngles(c.euler);
        o.transform().SetLocalScale(c.scale);
        auto& r = o.AddComponent<MeshRenderer>();
        r.mesh = Mesh::Primitive("box");
        SCOPED_TRACE(c.name);
        // The tolerance absorbs the rounding of the sines and cosines in the turned cases.
        ExpectNear(r.bounds().center, c.center, 1e-3f);
        ExpectNear(r.bounds().extents, c.extents, 1e-3f);
    }
}

class Projection : public SceneFixture {
protected:
    // Half as wide as high, in round numbers, so the expected pixels can be worked out by hand.
    Projection() { Screen::SetSize(100, 200); }
    ~Projection() override { Screen::SetSize(540, 960); }
};

// A screen point carries the distance along the view as its z. That is what lets
// ScreenToWorldPoint undo the projection, so each row is checked in both directions.
TEST_F(Projection, WorldToScreenPointAgainstHandComputedValues) {
    SceneObject& o = Make("Camera");
    o.transform().SetPosition({1, 2, -3});
    Camera& cam = o.AddComponent<Camera>();
    cam.fieldOfView = 90.0f;  // tan(45) = 1: at distance d the screen spans 2d high, d wide
    struct Case {
        bool orthographic;
        Vec3 world, screen;
    };
    // The camera is at z = -3, so a point at z = 7 is 10 away, where the view is 20 high and 10
    // wide. Being 2.5 to the right is half of the half width, giving x = 50 + 25 = 75; being 5 up
    // is half of the half height, giving y = 100 + 50 = 150.
    const Case cases[] = {
        {false, {1, 2, 7}, {50, 100, 10}},             // straight ahead: the centre
        {false, {1 + 2.5f, 2 + 5, 7}, {75, 150, 10}},  // half-way to the top-right corner
        {false, {1 - 5, 2 - 10, 7}, {0, 0, 10}},       // the lower-left corner
        {true, {1, 2, 0}, {50, 100, 3}},
        {true, {1 + 1.25f, 2 - 2.5f, 5}, {75, 50, 8}},  // orthographicSize 5: 10 high, 5 wide
    };
    // Half the view's height in world units, so the half width is 2.5 at this aspect: 1.25 to the
    // right gives x = 75 at any distance.
    cam.orthographicSize = 5.0f;
    for (const Case& c : cases) {
        cam.orthographic = c.orthographic;
        ExpectNear(cam.WorldToScreenPoint(c.world), c.screen, 1e-3f);
        ExpectNear(cam.ScreenToWorldPoint(c.screen), c.world, 1e-3f);
    }
    // Turned to look along +X, screen right is world -Z.
    o.transform().SetEulerAngles({0, 90, 0});
    // The last row left the camera orthographic.
    cam.orthographic = false;
    // The point is 10 ahead along +X and 2.5 towards -Z, half of the half width of 5, hence x =
    // 75.
    ExpectNear(cam.WorldToScreenPoint({1 + 10, 2, -3 - 2.5f}), {75, 100, 10}, 1e-3f);
}

// The depths are chosen so that the rules disagree: the untagged camera has the lowest depth of
// all, -5, yet loses to a tagged one at 3. Among the tagged, 3 beats 4 until that camera's object
// is switched off.
TEST_F(Projection, MainCameraPrefersTheTagThenTheLowestDepth) {
    // The return type is spelled out because a deduced one would drop the reference and return a
    // copy of the camera.
    auto add = [&](const char* name, float depth, bool tagged) -> Camera& {
        SceneObject& o = Make(name);
        if (tagged) o.SetTag("MainCamera");
        Camera& c = o.AddComponent<Camera>();
        c.depth = depth;
        return c;
    };
    Camera& low = add("Low", -5, false);
    EXPECT_EQ(Camera::Main(), &low);
    Camera& tagged = add("Tagged", 3, true);
    add("TaggedDeeper", 4, true);
    EXPECT_EQ(Camera::Main(), &tagged);
    tagged.gameObject().SetActive(false);
    EXPECT_EQ(Camera::Main()->gameObject().name(), "TaggedDeeper");
}

class Batching : public SceneFixture {};

// Boxes of one mesh are drawn as instances of a single call. The camera stands back and above so
// that the whole grid is in view; a culled box would lower the counts of objects and triangles.
TEST_F(Batching, DrawCallsDoNotGrowWithObjectCount) {
    SceneObject& cam = Make("Camera");
    cam.transform().SetPosition({0, 10, -30});
    cam.AddComponent<Camera>();
    auto shared = std::make_shared<Material>("shared");
    // Adds to what earlier calls made, so 10 and then 290 leave 300 boxes. The statistics come
    // back by value, which keeps the first result intact when the next frame is counted.
    auto drawCallsWith = [&](int count) {
        for (int i = 0; i < count; ++i) {
            SceneObject& o = Make("Box");
            // Rows of ten: box 13 stands at x = 3 - 5 = -2 and z = 1.
            o.transform().SetPosition({float(i % 10) - 5, 0, float(i / 10)});
            auto& r = o.AddComponent<MeshRenderer>();
            r.mesh = Mesh::Primitive("box");
            r.materials = {shared};
            // Own copies in other colours still draw with their batch.
            if (i % 3 == 0) r.SetColor("_Color", {float(i % 7) / 7, 0.5f, 0.5f, 1});
        }
        Step();
        return render::LastFrameStats();
    };
    const render::RenderStats few = drawCallsWith(10);
    const render::RenderStats many = drawCallsWith(290);
    EXPECT_EQ(few.drawCalls, 1);
    EXPECT_EQ(many.drawCalls, few.drawCalls);
    EXPECT_EQ(many.objects, 300);
    // A box has six faces of two triangles each.
    EXPECT_EQ(many.triangles, 300 * 12);
}

class CameraRig : public SceneFixture {};

// The rig's place is the target's position, weighted for each axis by follow, plus the offset. The
// first half checks that it arrives within one frame, the second that smoothing spreads the move
// over many.
TEST_F(CameraRig, FollowTargetKeepsItsOffsetAfterTheTargetMoves) {
    SceneObject& player = Make("Player");
    SceneObject& rig = Make("Rig");
    auto& follow = rig.AddComponent<FollowTarget>();
    follow.target = &player.transform();
    follow.offset = {0, 6, -7};
    follow.follow = {0.5f, 1, 1};
    // With the target at the origin, the rig lands on the bare offset.
    Step();
    ExpectNear(rig.transform().position(), {0, 6, -7}, 1e-3f);
    player.transform().SetPosition({2, 0, 10});
    Step();
    // Half of the sideways move, all of the forward one.
    ExpectNear(rig.transform().position(), {1, 6, 3}, 1e-3f);

    // From here the goal is z = 20 - 7 = 13 and the rig starts at 3, so after one frame it has to
    // be strictly between the two.
    follow.smoothing = 0.5f;
    player.transform().SetPosition({2, 0, 20});
    Step();
    const float z = rig.transform().position().z;
    EXPECT_GT(z, 3.0f);
    EXPECT_LT(z, 13.0f) << "smoothing closes only part of the gap in one frame";
    // Closing part of the gap each frame only approaches the goal, so the test runs many frames
    // and allows a small remainder.
    Step(300);
    EXPECT_NEAR(rig.transform().position().z, 13.0f, 0.01f);
}

// Winding decides which side of a triangle is its front. The cross product of two edges gives the
// side the winding faces, and it has to agree with both the outward direction and the stored
// normal.
TEST(Primitives, TrianglesFaceOutwardAndNormalsAgree) {
    for (std::string_view name : kPrimitiveNames) {
        SCOPED_TRACE(std::string(name));
        const MeshData m = MakePrimitive(name);
        // An empty mesh would pass the loop below without checking anything.
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.normals.size(), m.positions.size());
        ASSERT_EQ(m.uvs.size(), m.positions.size());
        // A closed shape around the origin has its triangles' centroids pointing outward. A flat
        // one holds the origin in its own plane, where that product would be zero, so it is given
        // a fixed direction: up for the plane, -Z for the quad.
        const bool flat = name == "plane" || name == "quad";
        const Vec3 outward = name == "plane" ? Vec3(0, 1, 0) : Vec3(0, 0, -1);
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            const Vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]],
                       c = m.positions[m.indices[i + 2]];
            // Swapping b and c would flip the sign, which is how a triangle wound the wrong way
            // shows up. The length is twice the area, so it is near zero for a degenerate
            // triangle, whose direction means nothing.
            const Vec3 face = glm::cross(b - a, c - a);
            if (glm::length(face) < 1e-7f) continue;  // a pole's sliver
            const Vec3 centroid = (a + b + c) / 3.0f;
            EXPECT_GT(glm::dot(face, flat ? outward : centroid), 0.0f) << "triangle " << i / 3;
            EXPECT_GT(glm::dot(face, m.normals[m.indices[i]]), 0.0f) << "triangle " << i / 3;
        }
    }
}

class RenderAssets : public SceneFixture {};

// A fill of 0.5 on 20 pixels gives a radius of 5 about (10, 10). Pixel 7 has its middle at 7.5,
// 2.5 away and inside. Pixel (5, 5) is 4.5 off on both axes, about 6.4 away, so it is outside
// although a square spot would hold it.
TEST(ProceduralTextures, ADiscIsOneRoundSpotFillAcross) {
    const Color a(0, 0, 0, 0), b(1, 0, 0, 1);
    const auto disc = Texture::Procedural("disc", 20, 20, a, b, 1, 0.5f);
    ASSERT_NE(disc, nullptr);
    struct Case {
        int x, y;
        Color expected;
    };
    // The spot is 10 pixels across, centred: pixel 7 is inside on every side, 2 and the
    // corners (just beyond the spot's diagonal) are outside.
    const Case cases[] = {{10, 10, b}, {7, 10, b}, {10, 12, b}, {2, 10, a}, {10, 17, a}, {5, 5, a}, {0, 0, a}};
    for (const Case& c : cases) EXPECT_EQ(disc->GetPixel(c.x, c.y), c.expected) << c.x << ", " << c.y;
}

// Each message must begin with the name the level was loaded under and the path of the faulty key,
// so that the mistake can be found in the file.
TEST_F(RenderAssets, BadAssetsAreReportedWithTheirPlace) {
    struct Case {
        const char* assets;
        const char* expected;
    };
    const Case cases[] = {
        {R"("meshes": { "m": { "primitive": "cube" } })", "/assets/meshes/m/primitive: expected a primitive: one of"},
        {R"("meshes": { "m": { "primitive": "box", "size": 2 } })", "/assets/meshes/m/size: unknown key \"size\""},
        {R"("materials": { "m": { "blend": "glass" } })", "/assets/materials/m/blend: expected one of \"opaque\""},
        {R"("materials": { "m": { "texture": "nope" } })",
         "/assets/materials/m/texture: expected a texture name from /assets/textures"},
        {R"("materials": { "m": { "floats": { "_Flash": "bright" } } })",
         "/assets/materials/m/floats/_Flash: expected a number"},
        {R"("materials": { "m": { "fill": { "level": "_Level" } } })",
         "/assets/materials/m/fill: missing key \"color\""},
        {R"("materials": { "m": { "fill": { "level": "_Flash", "color": "_Liquid" } } })",
         "/assets/materials/m/fill/level: expected the name of a float property other than"},
        {R"("materials": { "m": { "fill": { "level": "_Level", "color": 3 } } })",
         "/assets/materials/m/fill/color: expected the name of a colour property"},
        {R"("textures": { "t": { "procedural": "dots" } })", "/assets/textures/t/procedural: expected one of"},
        {R"("textures": { "t": { "procedural": "checker", "size": [0, 8] } })", "/assets/textures/t/size: expected"},
        {R"("fonts": { "f": { "system": "../evil" } })", "/assets/fonts/f/system: expected a DejaVu face"},
        {R"("fonts": { "f": { "system": "NoSuchFace-Bold" } })",
         "/assets/fonts/f/system: no installed font \"NoSuchFace-Bold\" (searched "},
    };
    for (const Case& c : cases) {
        // Wraps the fragment in the smallest level that holds it, leaving the fragment as the only
        // thing to object to.
        const std::string level = std::string(R"({"format": "runner-level/1", "assets": {)") + c.assets + "}}";
        try {
            LoadLevel(level, "bad.json");
            // Reached only when the load throws nothing, which would otherwise pass unnoticed.
            ADD_FAILURE() << "loaded: " << c.assets;
        } catch (const LevelError& e) {
            // Looks for the start of the message only, since several of them go on with a list of
            // choices or folders.
            EXPECT_NE(std::string(e.what()).find(std::string("bad.json: ") + c.expected), std::string::npos)
                << e.what();
        }
    }
}

TEST_F(RenderAssets, SystemFontsAreFoundThroughThePlatformsFontFolders) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running side by side out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("render_font_folder_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    // The font goes two folders down, so finding it shows that the search descends into
    // subfolders.
    fs::create_directories(folder / "truetype" / "deja");
    // Looked up before the folders are replaced, while the platform's own are still searched.
    const std::optional<fs::path> installed = Platform::FindSystemFont("DejaVuSans-Bold");
    ASSERT_TRUE(installed) << "fonts-dejavu-core is a build dependency";
    fs::copy_file(*installed, folder / "truetype" / "deja" / "DejaVuSans-Bold.ttf");
    const std::string level =
        R"({"format": "runner-level/1", "assets": {"fonts": {"bold": {"system": "DejaVuSans-Bold"}}},
        "scene": [{"name": "L", "components": [{"type": "TextLabel", "font": "bold"}]}]})";

    // From here on only the temporary folder is searched, so an installed copy elsewhere cannot
    // make the load succeed.
    Platform::SetFontFolders({folder});
    LoadLevel(level, "fonts.json");
    // The font goes by its key in the level, not by the face or the file name.
    EXPECT_EQ(scene.Find("L")->GetComponent<TextLabel>()->font->name(), "bold");
    scene.Clear();

    // The same level must fail now, which shows that the earlier find is not simply remembered.
    fs::remove_all(folder / "truetype");
    try {
        LoadLevel(level, "fonts.json");
        ADD_FAILURE() << "loaded without the font";
    } catch (const LevelError& e) {
        // Compared whole, unlike the table of bad assets: with a single known folder, the list of
        // places searched is known too.
        EXPECT_EQ(std::string(e.what()),
                  "fonts.json: /assets/fonts/bold/system: no installed font \"DejaVuSans-Bold\" (searched " +
                      folder.string() + ")");
    }
    // The folders are a setting of the whole process, so later tests need the platform's own back.
    Platform::ResetFontFolders();
    fs::remove_all(folder);
}

// Fields that point at assets are dumped as the names the level gave them, so the mesh comes out
// as "ball" and not as the primitive behind it. The rest checks that the material's settings
// arrived where they are read.
TEST_F(RenderAssets, FieldsNameTheirAssetsInTheDump) {
    LoadLevel(R"({
      "format": "runner-level/1",
      "assets": {
        "meshes": { "ball": { "primitive": "sphere" } },
        "textures": { "lines": { "procedural": "stripes", "size": [16, 4], "count": 2, "fill": 0.1 } },
        "materials": { "glass": { "blend": "alpha", "texture": "lines", "scale": [1, -1], "colors": { "_Liquid": [1, 0.5, 0, 1], "_Tint": [0, 1, 0, 1] },
                                  "floats": { "_Level": 0.25 }, "fill": { "level": "_Level", "color": "_Liquid" } } }
      },
      "scene": [
        { "name": "Bottle", "components": [{ "type": "MeshRenderer", "mesh": "ball", "materials": ["glass"] }] },
        { "name": "Label", "components": [{ "type": "TextLabel", "text": "x2", "alignment": "Left" }] }
      ]
    })");
    const SceneObject& bottle = *scene.Find("Bottle");
    const Json dump = DescriptionOf(*bottle.GetComponent<MeshRenderer>())->Dump(*bottle.GetComponent<MeshRenderer>());
    EXPECT_EQ(dump["mesh"], "ball");
    EXPECT_EQ(dump["materials"], Json::array({"glass"}));
    const Material& glass = *bottle.GetComponent<MeshRenderer>()->sharedMaterial();
    EXPECT_EQ(glass.blend, BlendMode::Alpha);
    EXPECT_EQ(glass.mainTextureScale, Vec2(1, -1));
    // The fill's properties feed the shader; any other name is kept as it was given.
    EXPECT_EQ(glass.fillColor(), Color(1, 0.5f, 0, 1));
    // 0.25 has an exact binary form, so plain equality holds.
    EXPECT_EQ(glass.fillLevel(), 0.25f);
    EXPECT_EQ(glass.GetColor("_Liquid"), Color(1, 0.5f, 0, 1));
    EXPECT_EQ(glass.GetColor("_Tint"), Color(0, 1, 0, 1));
    EXPECT_EQ(glass.mainTexture()->width(), 16);
    EXPECT_EQ(scene.Find("Label")->GetComponent<TextLabel>()->alignment, TextAlign::Left);
}

}  // namespace

// SetText reports whether the text changed. Labels may be set again and again to the same words,
// so an equal text must be turned down and a new one written into the storage already there.
TEST(TextLabelText, SettingTheShownTextChangesNothingAndANewOneReusesTheStorage) {
    TextLabel label;
    EXPECT_TRUE(label.SetText("Range"));
    EXPECT_FALSE(label.SetText("Range"));
    // Past the short-string buffer, so the storage is on the heap and its address tells.
    EXPECT_TRUE(label.SetText("a gate label long enough for the heap"));
    // Address and capacity are noted here so that later calls can be checked for a reallocation.
    const char* storage = label.text.data();
    const size_t capacity = label.text.capacity();
    EXPECT_FALSE(label.SetText("a gate label long enough for the heap"));
    EXPECT_EQ(label.text.data(), storage);
    EXPECT_TRUE(label.SetText("+12"));
    EXPECT_EQ(label.text, "+12");
    // So short a text would fit inside the string object, so assigning from a newly built string
    // could have moved the data there; the unchanged address shows that the characters were copied
    // into the old heap block.
    EXPECT_EQ(label.text.data(), storage) << "a shorter text is written in place";
    EXPECT_EQ(label.text.capacity(), capacity);
}
