// The level file's render asset categories (meshes, materials, textures, fonts), the fields
// that name those assets, and the registration of the render components.
#include "engine/core/Files.h"
#include "engine/level/Level.h"
#include "engine/platform/SystemFonts.h"
#include "engine/reflect/Description.h"
#include "engine/render/Camera.h"
#include "engine/render/FollowTarget.h"
#include "engine/render/Font.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RegisterTypes.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextLabel.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

// Reads an optional key with the reader of its field type, or returns the fallback when the key is
// absent. The step lasts until the function returns, so a failure inside the reader is reported at
// this key and later reads are not.
template <class V>
V Optional(const Json& def, const char* key, V fallback, ReadContext& ctx) {
    if (!def.contains(key)) return fallback;
    ReadContext::Step step(ctx, key);
    V v = fallback;
    FieldTraits<V>::Read(v, def[key], ctx);
    return v;
}

// Returns the chosen word, with the first option as the default for an absent key, so the order of
// `options` matters. Nothing is returned after the Fail at the end, so Fail must not come back.
std::string Choice(const Json& def, const char* key, std::initializer_list<const char*> options, ReadContext& ctx) {
    if (!def.contains(key)) return *options.begin();
    ReadContext::Step step(ctx, key);
    const Json& j = def[key];
    std::string expected = "one of";
    for (const char* o : options) {
        if (j.is_string() && j.get<std::string>() == o) return o;
        // "one of" is 6 characters long, so only the first option goes without a comma: one of
        // "lit", "unlit".
        expected += std::string(expected.size() > 6 ? ", \"" : " \"") + o + "\"";
    }
    ctx.Fail(expected, j);
}

std::shared_ptr<void> LoadMesh(const Json& def, const std::filesystem::path&, ReadContext& ctx) {
    ctx.CheckKeys(def, {"primitive"});
    // Taken before the step below, after which the last step would be "primitive" and no longer
    // the asset's name.
    const std::string name = ctx.LastStep();
    ReadContext::Step step(ctx, "primitive");
    // An absent key becomes null, which matches no primitive and so ends in the same failure as a
    // wrong name.
    const Json p = def.value("primitive", Json());
    std::string expected = "a primitive: one of";
    for (std::string_view n : kPrimitiveNames) {
        if (p.is_string() && p.get<std::string>() == n) {
            // Built under the asset's name and not taken from Mesh::Primitive(), whose shared
            // meshes carry the primitive's name: Write() must give back the name the level uses.
            auto mesh = std::make_shared<Mesh>(name, MakePrimitive(n));
            // Colliders read the asset as a MeshAsset: the untyped pointer is that base.
            return std::shared_ptr<void>(std::static_pointer_cast<MeshAsset>(mesh));
        }
        // The text ends in 'f' only while it is still "one of"; after the first name it ends in a
        // quote, and a comma is due.
        expected += std::string(expected.back() == 'f' ? " \"" : ", \"") + std::string(n) + "\"";
    }
    ctx.Fail(expected, p);
}

/// Every texture a level asks for draws on one budget of pixels, counted before any is made.
void SpendTexturePixels(int width, int height, ReadContext& ctx) {
    // A reference to a running total kept by the context, so the sum carries over from one texture
    // to the next. A 64 x 64 texture adds 4096.
    size_t& spent = ctx.Tally("texture pixels");
    spent += size_t(width) * size_t(height);
    if (spent > kLevelTexturePixels)
        ctx.FailWith("the level's textures would hold " + std::to_string(spent) + " pixels, more than the " +
                     std::to_string(kLevelTexturePixels) + " a level may hold together");
}

// Builds a texture from an image file or from a named pattern, then applies wrap and filter to
// either. Both ways check the size and charge it to the pixel budget before the pixels are made,
// and every failure is raised under the key that caused it.
std::shared_ptr<void> LoadTexture(const Json& def, const std::filesystem::path& file, ReadContext& ctx) {
    ctx.CheckKeys(def, {"procedural", "file", "size", "colors", "count", "fill", "wrap", "filter"});
    const std::string name = ctx.LastStep();
    std::shared_ptr<Texture> texture;
    if (def.contains("file")) {
        if (def.contains("procedural")) ctx.FailWith("a texture has either \"file\" or \"procedural\", not both");
        ReadContext::Step step(ctx, "file");
        std::string bytes;
        // ReadWhole reports success as an empty problem text.
        if (std::string problem = Files::ReadWhole(file, Files::kTextureLimit, bytes); !problem.empty())
            ctx.FailWith("\"" + ShownPath(file.string()) + "\" " + problem);
        std::string problem;
        int w = 0, h = 0;
        // The header alone tells the size, so an image over the budget is refused before
        // DecodeImage unpacks it.
        if (!ReadPngHeader(bytes, w, h, problem)) ctx.FailWith("\"" + ShownPath(file.string()) + "\" " + problem);
        SpendTexturePixels(w, h, ctx);
        texture = DecodeImage(bytes, name, problem);
        if (!texture) ctx.FailWith("\"" + ShownPath(file.string()) + "\" " + problem);
    } else {
        const std::string kind = Choice(
            def, "procedural",
            {"stripes", "chevrons", "checker", "disc", "diamond", "plain", "planks", "tiles", "edges", "star"}, ctx);
        // Choice has already answered "stripes" for an absent key, so the absence has to be tested
        // here; otherwise a definition with neither source would silently become stripes.
        if (!def.contains("procedural")) ctx.FailWith("a texture needs \"procedural\" or \"file\"");
        const Vec2 size = Optional<Vec2>(def, "size", Vec2(64.0f), ctx);
        constexpr float kSide = float(kLargestTextureSide);
        // The range tests come before the casts, so an oversized number is never converted to int.
        // The casts then find fractions: 64.5 becomes 64, differs from the original and is
        // refused.
        if (size.x < 1 || size.y < 1 || size.x > kSide || size.y > kSide || size.x != float(int(size.x)) ||
            size.y != float(int(size.y))) {
            ReadContext::Step step(ctx, "size");
            ctx.Fail("[width, height]: whole pixels, 1 to " + std::to_string(kLargestTextureSide), def["size"]);
        }
        {
            // The block closes the step again, so that problems with the colours or the count are
            // not reported under "size".
            ReadContext::Step step(ctx, "size");
            SpendTexturePixels(int(size.x), int(size.y), ctx);
        }
        std::vector<Color> colors = {Color(1.0f), Color(0.85f, 0.85f, 0.85f, 1.0f)};
        colors = Optional<std::vector<Color>>(def, "colors", colors, ctx);
        // The default has two entries, so a failure here means the key was given and def["colors"]
        // exists. The same holds for "count" and "fill" below, whose defaults lie within their
        // ranges.
        if (colors.size() != 2) {
            ReadContext::Step step(ctx, "colors");
            ctx.Fail("two colours [a, b]", def["colors"]);
        }
        const int count = Optional<int>(def, "count", 4, ctx);
        if (count < 1 || count > 1024) {
            ReadContext::Step step(ctx, "count");
            ctx.Fail("a count of 1 to 1024", def["count"]);
        }
        const float fill = Optional<float>(def, "fill", 0.5f, ctx);
        // Written as a negated range so that a NaN, which fails every comparison, is refused too.
        if (!(fill >= 0.0f && fill <= 1.0f)) {
            ReadContext::Step step(ctx, "fill");
            ctx.Fail("a share from 0 to 1", def["fill"]);
        }
        texture = Texture::Procedural(kind, int(size.x), int(size.y), colors[0], colors[1], count, fill, name);
    }
    texture->wrap =
        Choice(def, "wrap", {"repeat", "clamp"}, ctx) == "repeat" ? TextureWrap::Repeat : TextureWrap::Clamp;
    texture->filter =
        Choice(def, "filter", {"linear", "point"}, ctx) == "linear" ? TextureFilter::Linear : TextureFilter::Point;
    return texture;
}

// Builds a material in a fixed order: shader and blend, the plain settings, the fill's names, and
// last the named properties. Keys left out keep the defaults given here: lit, opaque, white,
// untextured, offset 0 and scale 1.
std::shared_ptr<void> LoadMaterial(const Json& def, const std::filesystem::path&, ReadContext& ctx) {
    ctx.CheckKeys(
        def, {"shader", "blend", "doubleSided", "color", "texture", "offset", "scale", "fill", "floats", "colors"});
    const std::string shader = Choice(def, "shader", {"lit", "unlit"}, ctx);
    // Choice has closed its "shader" step by now, so the last step is the material's name again.
    auto m = std::make_shared<Material>(ctx.LastStep(), shader == "lit" ? MaterialShader::Lit : MaterialShader::Unlit);
    const std::string blend = Choice(def, "blend", {"opaque", "alpha", "additive"}, ctx);
    m->blend = blend == "opaque" ? BlendMode::Opaque : blend == "alpha" ? BlendMode::Alpha : BlendMode::Additive;
    m->doubleSided = Optional<bool>(def, "doubleSided", false, ctx);
    m->SetColor(Optional<Color>(def, "color", Color(1.0f), ctx));
    // The value is the name of a texture asset, looked up by the texture field reader further
    // down; an explicit null also means no texture.
    m->SetMainTexture(Optional<std::shared_ptr<Texture>>(def, "texture", nullptr, ctx));
    m->mainTextureOffset = Optional<Vec2>(def, "offset", Vec2(0.0f), ctx);
    m->mainTextureScale = Optional<Vec2>(def, "scale", Vec2(1.0f), ctx);
    if (def.contains("fill")) {
        // Before the properties themselves, which then set the fill's values.
        ReadContext::Step step(ctx, "fill");
        const Json& fill = def["fill"];
        ctx.CheckKeys(fill, {"level", "color"});
        std::string names[2];
        const char* keys[2] = {"level", "color"};
        // Both names are checked before either is used, so the material never gets a fill with
        // only one of them. Pass 0 is the level, pass 1 the colour.
        for (int i = 0; i < 2; ++i) {
            if (!fill.contains(keys[i]))
                ctx.FailWith(std::string("missing key ") + Quoted(keys[i]) + " (the fill names both its properties)");
            ReadContext::Step key(ctx, keys[i]);
            const Json& name = fill[keys[i]];
            // The fill's own values must not be those of a property the shader reads otherwise.
            const bool taken =
                name.is_string() && (i == 0 ? name == "_Flash" || name == "_Emission" : name == "_Color");
            if (!name.is_string() || name.get<std::string>().empty() || taken)
                ctx.Fail(i == 0 ? "the name of a float property other than \"_Flash\" and \"_Emission\""
                                : "the name of a colour property other than \"_Color\"",
                         name);
            names[i] = name.get<std::string>();
        }
        m->NameFillProperties(names[0], names[1]);
    }
    // Floats and colours differ only in the type they read, so one loop serves both and tells them
    // apart by the first letter of the group's name.
    for (const char* group : {"floats", "colors"}) {
        if (!def.contains(group)) continue;
        ReadContext::Step step(ctx, group);
        const Json& props = def[group];
        if (!props.is_object()) ctx.Fail("an object of named properties", props);
        for (auto it = props.begin(); it != props.end(); ++it) {
            // One step per property, so a bad number is reported at, for example, floats/_Flash
            // and not at the whole group.
            ReadContext::Step p(ctx, it.key());
            if (group[0] == 'f') {
                float v = 0;
                FieldTraits<float>::Read(v, it.value(), ctx);
                m->SetFloat(it.key(), v);
            } else {
                Color c(1.0f);
                FieldTraits<Color>::Read(c, it.value(), ctx);
                m->SetColor(it.key(), c);
            }
        }
    }
    return m;
}

// Loads a font from an installed face or from a file of the level. When both keys are given,
// "system" wins: its path replaces the one passed in.
std::shared_ptr<void> LoadFont(const Json& def, const std::filesystem::path& file, ReadContext& ctx) {
    ctx.CheckKeys(def, {"file", "system"});
    // Before any step below: the name is the last token of the asset's own pointer.
    std::string name = ctx.LastStep();
    std::filesystem::path path = file;
    if (def.contains("system")) {
        ReadContext::Step step(ctx, "system");
        const Json& s = def["system"];
        // Only letters, digits, '-' and '_' pass, so the name cannot contain a folder or an
        // extension: "DejaVuSans-Bold" is accepted, "DejaVuSans.ttf" is not.
        const bool plain = s.is_string() && !s.get<std::string>().empty() &&
                           s.get<std::string>().find_first_not_of(
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") == std::string::npos;
        if (!plain) ctx.Fail("a DejaVu face file name without extension, e.g. \"DejaVuSans-Bold\"", s);
        const std::optional<std::filesystem::path> found = Platform::FindSystemFont(s.get<std::string>());
        if (!found) {
            std::string folders;
            for (const auto& f : Platform::FontFolders()) folders += (folders.empty() ? "" : ", ") + f.string();
            ctx.FailWith("no installed font " + Quoted(s.get<std::string>()) + " (searched " +
                         (folders.empty() ? std::string("no font folders") : folders) + ")");
        }
        path = *found;
    } else if (path.empty()) {
        ctx.FailWith("a font needs \"file\" (a .ttf inside the level folder) or \"system\"");
    }
    // The earlier step ended with its block, so the key is entered again here: a problem with
    // reading or parsing then points at whichever key supplied the path.
    ReadContext::Step step(ctx, def.contains("system") ? "system" : "file");
    std::string bytes;
    if (std::string problem = Files::ReadWhole(path, Files::kFontLimit, bytes); !problem.empty())
        ctx.FailWith("\"" + ShownPath(path.string()) + "\" " + problem);
    // Turns the exception of a font that cannot be parsed into a level failure that names the
    // file.
    try {
        return std::make_shared<Font>(std::move(name), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    } catch (const std::runtime_error& e) {
        ctx.FailWith("\"" + ShownPath(path.string()) + "\" is not a usable font: " + e.what());
    }
}

// Looks up the asset that a field names. JSON null is a valid "none", while a value that is not a
// string fails just like an unknown name. The cast from the untyped pointer is unchecked, so T
// must be the very type the category's loader stored.
template <class T>
std::shared_ptr<T> FindNamed(const Json& j, ReadContext& c, const char* category, const char* what) {
    if (j.is_null()) return nullptr;
    std::shared_ptr<void> found = j.is_string() ? c.FindAsset(category, j.get<std::string>()) : nullptr;
    if (!found) c.Fail(std::string(what) + " name from /assets/" + category, j);
    return std::static_pointer_cast<T>(found);
}

// The inverse of FindNamed: an empty pointer is written as null, which reads back as none.
template <class T>
Json NameOf(const std::shared_ptr<T>& v) {
    return v ? Json(v->name()) : Json(nullptr);
}

}  // namespace

void FieldTraits<std::shared_ptr<const Mesh>>::Read(std::shared_ptr<const Mesh>& v, const Json& j, ReadContext& c) {
    // LoadMesh stored a MeshAsset pointer, so it has to come back as one before the step down to
    // Mesh. That step is unchecked too and relies on the category holding nothing but Mesh
    // objects.
    auto asset = FindNamed<MeshAsset>(j, c, "meshes", "a mesh");
    v = std::static_pointer_cast<const Mesh>(std::shared_ptr<const MeshAsset>(asset));
}
Json FieldTraits<std::shared_ptr<const Mesh>>::Write(const std::shared_ptr<const Mesh>& v) { return NameOf(v); }

void FieldTraits<std::shared_ptr<Material>>::Read(std::shared_ptr<Material>& v, const Json& j, ReadContext& c) {
    v = FindNamed<Material>(j, c, "materials", "a material");
}
// A renderer's own copy keeps the name of the asset it was copied from, so it is written as that
// asset and its changed properties are not.
Json FieldTraits<std::shared_ptr<Material>>::Write(const std::shared_ptr<Material>& v) { return NameOf(v); }
void FieldTraits<std::shared_ptr<Material>>::Copy(std::shared_ptr<Material>& dst, const std::shared_ptr<Material>& src,
                                                  const CloneMap&) {
    if (src && src->owner() != 0) {
        // A renderer's own copy: the clone starts from the same look but writes to its own.
        dst = std::make_shared<Material>(*src);
        // Owner 0 marks the new material as not yet owned, so the clone's first write through
        // MeshRenderer::material() copies it once more. Until then a clone of the clone can share
        // it through the branch below.
        dst->owner_ = 0;
    } else {
        dst = src;
    }
}

void FieldTraits<std::shared_ptr<Texture>>::Read(std::shared_ptr<Texture>& v, const Json& j, ReadContext& c) {
    v = FindNamed<Texture>(j, c, "textures", "a texture");
}
Json FieldTraits<std::shared_ptr<Texture>>::Write(const std::shared_ptr<Texture>& v) { return NameOf(v); }

void FieldTraits<std::shared_ptr<Font>>::Read(std::shared_ptr<Font>& v, const Json& j, ReadContext& c) {
    v = FindNamed<Font>(j, c, "fonts", "a font");
}
Json FieldTraits<std::shared_ptr<Font>>::Write(const std::shared_ptr<Font>& v) { return NameOf(v); }

namespace render {

void RegisterTypes() {
    // The initialiser of a local static runs on the first call only, so later calls register
    // nothing twice. The returned true merely gives the variable a value.
    static const bool once = [] {
        RegisterComponent<MeshRenderer>("MeshRenderer");
        RegisterComponent<SpriteRenderer>("SpriteRenderer");
        RegisterComponent<LineRenderer>("LineRenderer");
        RegisterComponent<TextLabel>("TextLabel");
        RegisterComponent<Camera>("Camera");
        RegisterComponent<FollowTarget>("FollowTarget");
        RegisterComponent<Light>("Light");
        // These category names must match the ones the field readers above pass to FindNamed, and
        // each loader must store the type that its reader casts to.
        Level::RegisterAssetCategory("meshes", LoadMesh);
        Level::RegisterAssetCategory("materials", LoadMaterial);
        Level::RegisterAssetCategory("textures", LoadTexture);
        Level::RegisterAssetCategory("fonts", LoadFont);
        return true;
    }();
    (void)once;
}

}  // namespace render
}  // namespace engine
