#include "engine/render/Material.h"

#include <algorithm>

namespace engine {

Material::Material(std::string name, MaterialShader shaderKind) : shader(shaderKind), name_(std::move(name)) {}

float Material::GetFloat(std::string_view property) const {
    if (property == "_Flash") return flash_;
    if (property == "_Emission") return emission_;
    if (property == "_FillAmount") return fillAmount_;
    for (const auto& [name, value] : floats_)
        if (name == property) return value;
    return 0.0f;
}

void Material::SetFloat(std::string_view property, float value) {
    if (property == "_Flash")
        flash_ = value;
    else if (property == "_Emission")
        emission_ = value;
    else if (property == "_FillAmount")
        fillAmount_ = value;
    else {
        for (auto& [name, v] : floats_)
            if (name == property) {
                v = value;
                return;
            }
        floats_.emplace_back(std::string(property), value);
    }
}

Color Material::GetColor(std::string_view property) const {
    if (property == "_Color") return color_;
    if (property == "_OilColor") return oilColor_;
    for (const auto& [name, value] : colors_)
        if (name == property) return value;
    return Color(1.0f);
}

void Material::SetColor(std::string_view property, Color value) {
    if (property == "_Color")
        color_ = value;
    else if (property == "_OilColor")
        oilColor_ = value;
    else {
        for (auto& [name, v] : colors_)
            if (name == property) {
                v = value;
                return;
            }
        colors_.emplace_back(std::string(property), value);
    }
}

bool Material::HasProperty(std::string_view property) const {
    static constexpr std::string_view builtIn[] = {"_Color", "_OilColor", "_Flash", "_Emission", "_FillAmount"};
    if (std::find(std::begin(builtIn), std::end(builtIn), property) != std::end(builtIn)) return true;
    for (const auto& f : floats_)
        if (f.first == property) return true;
    for (const auto& c : colors_)
        if (c.first == property) return true;
    return false;
}

}  // namespace engine
