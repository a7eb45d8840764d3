// How a surface is drawn: a shader ("lit" or "unlit"), a blend mode, named colour and float
// properties and a main texture with offset and scale. Level assets are shared by every renderer
// that names them; renderers write only to their own copies (MeshRenderer::material).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/reflect/FieldTraits.h"

namespace engine {

class Texture;

enum class BlendMode { Opaque, Alpha, Additive };
enum class MaterialShader { Lit, Unlit };

/// The properties the shaders understand. Any other name is kept (and readable) but not drawn.
///  "_Color"      base colour (default white); its alpha matters with Alpha blending
///  "_Flash"      0..1 brightens the whole surface toward white
///  "_Emission"   adds the base colour again, unlit (0: none)
/// and the fill, whose two properties the material names itself (NameFillProperties): a fill
/// level as a fraction of the mesh's local height (0 bottom, 1 top), below which the surface
/// shows the fill colour instead of "_Color".
class Material {
public:
    explicit Material(std::string name = {}, MaterialShader shader = MaterialShader::Lit);
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    const std::string& name() const { return name_; }
    MaterialShader shader = MaterialShader::Lit;
    BlendMode blend = BlendMode::Opaque;
    /// Draws both sides of each triangle (flat panels seen from behind).
    bool doubleSided = false;

    float GetFloat(std::string_view property) const;  ///< 0 when never set
    void SetFloat(std::string_view property, float value);
    Color GetColor(std::string_view property) const;  ///< white when never set
    void SetColor(std::string_view property, Color value);
    /// Names the float property that is the fill level and the colour property that is the fill
    /// colour; values already set under those names move into the fill. Unnamed (as made), the
    /// material has no fill.
    void NameFillProperties(std::string_view level, std::string_view color);
    const std::string& fillLevelName() const { return fillLevelName_; }
    const std::string& fillColorName() const { return fillColorName_; }

    Color color() const { return color_; }
    void SetColor(Color value) { color_ = value; }

    const std::shared_ptr<Texture>& mainTexture() const { return mainTexture_; }
    void SetMainTexture(std::shared_ptr<Texture> texture) { mainTexture_ = std::move(texture); }
    /// Texture coordinates drawn = uv * scale + offset.
    Vec2 mainTextureOffset{0.0f};
    Vec2 mainTextureScale{1.0f};

    // The drawn properties, read by the renderer every frame without a name look-up.
    float flash() const { return flash_; }
    float emission() const { return emission_; }
    float fillLevel() const { return fillLevel_; }
    Color fillColor() const { return fillColor_; }

    /// Id of the renderer that owns this copy (0: a shared asset nobody may write through a renderer).
    uint64_t owner() const { return owner_; }

private:
    friend class MeshRenderer;
    friend struct FieldTraits<std::shared_ptr<Material>>;

    std::string name_;
    Color color_{1.0f};
    Color fillColor_{1.0f};
    float flash_ = 0.0f;
    float emission_ = 0.0f;
    float fillLevel_ = 0.0f;
    std::string fillLevelName_, fillColorName_;
    std::shared_ptr<Texture> mainTexture_;
    std::vector<std::pair<std::string, float>> floats_;
    std::vector<std::pair<std::string, Color>> colors_;
    uint64_t owner_ = 0;
};

/// A material field: the name of a material from the level's assets (null: none). A clone of a
/// renderer's own copy gets a copy of its own, so clones never share a writable material.
template <>
struct FieldTraits<std::shared_ptr<Material>> {
    static void Read(std::shared_ptr<Material>& v, const Json& j, ReadContext& c);
    static Json Write(const std::shared_ptr<Material>& v);
    static void Copy(std::shared_ptr<Material>& dst, const std::shared_ptr<Material>& src, const CloneMap& map);
};

}  // namespace engine
