// Edits of a level file's text that keep everything else as the designer wrote it: comments,
// key order, spacing and number formats of untouched values. Used by "Save values".
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine::LevelText {

/// A value in the compact form a designer would type: `8`, `12.5`, `[0, 1.5, 2]`,
/// `{"ref": "/Player"}`; floats in their shortest form that reads back the same.
std::string Format(const nlohmann::ordered_json& value);

/// Replaces the value at JSON pointer `pointer` (e.g. "/scene/0/components/1/verSpeed") in
/// `text` (JSON with comments) by `value`. When the last key is missing from an existing
/// object it is added as the object's last member. Returns "" or what went wrong ("no value at
/// /scene/9").
std::string SetValue(std::string& text, std::string_view pointer, const nlohmann::ordered_json& value);

}  // namespace engine::LevelText
