/*
 * Stores material values by property name, a few in dedicated members and the rest in name/value
 * lists searched linearly. Getters and setters test the dedicated names first and in the same
 * order, so a value is read from where it was written. NameFillProperties decides at run time
 * which two names go to the fill members.
 */
#include "engine/render/Material.h"

#include <algorithm>

namespace engine {
namespace {

/// Takes `property`'s value out of the generic list, if it is there.
template <class T>
bool TakeNamed(std::vector<std::pair<std::string, T>>& list, std::string_view property, T& value) {
    // SetNamed overwrites an existing entry instead of adding a second, so erasing the first match
    // is enough.
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == property; });
    if (it == list.end()) return false;
    value = it->second;
    list.erase(it);
    return true;
}

template <class T>
void SetNamed(std::vector<std::pair<std::string, T>>& list, std::string_view property, T value) {
    for (auto& [name, v] : list)
        if (name == property) {
            v = value;
            return;
        }
    list.emplace_back(std::string(property), value);
}

template <class T>
T GetNamed(const std::vector<std::pair<std::string, T>>& list, std::string_view property, T otherwise) {
    for (const auto& [name, value] : list)
        if (name == property) return value;
    return otherwise;
}

}  // namespace

Material::Material(std::string name, MaterialShader shaderKind) : shader(shaderKind), name_(std::move(name)) {}

float Material::GetFloat(std::string_view property) const {
    if (property == "_Flash") return flash_;
    if (property == "_Emission") return emission_;
    // Without the empty check, an unset fill name would match an empty property name.
    if (!fillLevelName_.empty() && property == fillLevelName_) return fillLevel_;
    return GetNamed(floats_, property, 0.0f);
}

void Material::SetFloat(std::string_view property, float value) {
    if (property == "_Flash")
        flash_ = value;
    else if (property == "_Emission")
        emission_ = value;
    else if (!fillLevelName_.empty() && property == fillLevelName_)
        fillLevel_ = value;
    else
        SetNamed(floats_, property, value);
}

Color Material::GetColor(std::string_view property) const {
    if (property == "_Color") return color_;
    if (!fillColorName_.empty() && property == fillColorName_) return fillColor_;
    return GetNamed(colors_, property, Color(1.0f));
}

void Material::SetColor(std::string_view property, Color value) {
    if (property == "_Color")
        color_ = value;
    else if (!fillColorName_.empty() && property == fillColorName_)
        fillColor_ = value;
    else
        SetNamed(colors_, property, value);
}

void Material::NameFillProperties(std::string_view level, std::string_view color) {
    fillLevelName_ = level;
    fillColorName_ = color;
    // Defaults go in first because TakeNamed leaves its target alone when the name is absent. A
    // value set earlier moves over: after SetFloat("_Level", 0.4f), naming "_Level" here makes
    // fillLevel_ 0.4 and removes the list entry.
    fillLevel_ = 0.0f;
    fillColor_ = Color(1.0f);
    TakeNamed(floats_, level, fillLevel_);
    TakeNamed(colors_, color, fillColor_);
}

}  // namespace engine
