// Loading a level file into the scene: layers, assets, templates and scene objects, checked
// completely before anything runs. Every error names the file, the JSON pointer and what was
// expected; the run never starts on a broken level.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "engine/reflect/ReadContext.h"

namespace engine {

class Scene;

/// A level's text and where it came from.
struct LevelSource {
    /// Shown in errors, e.g. "levels/x.json".
    std::string name;
    std::string text;
    /// Folder that file paths inside the level are relative to; empty for an embedded level.
    std::filesystem::path folder;

    static LevelSource FromFile(const std::filesystem::path& file);  ///< throws LevelError when unreadable
    static LevelSource Embedded(std::string name, std::string_view text);
};

/// Builds one asset of a category from its definition ({"primitive": "box"}, ...).
/// `file` is the definition's "file" resolved inside the level folder (empty when it has none).
using AssetLoader = std::function<std::shared_ptr<void>(const nlohmann::ordered_json& definition,
                                                        const std::filesystem::path& file, ReadContext& ctx)>;

namespace Level {

/// Lets a module own an asset category of the level file ("meshes", "materials", ...).
void RegisterAssetCategory(const std::string& category, AssetLoader loader);
/// Lets a module read a key of the level's "settings" object.
void RegisterSetting(const std::string& key, std::function<void(const nlohmann::ordered_json&, ReadContext&)> read);

/// Loads `source` into `scene` (which should be empty); OnCreate has run on every active object
/// when it returns. Throws LevelError, leaving the scene empty.
void Load(const LevelSource& source, Scene& scene);

/// `relative` inside `folder`, or a LevelError when it is absolute or leaves the folder.
std::filesystem::path ResolveFile(const std::filesystem::path& folder, const std::string& relative,
                                  const ReadContext& ctx);

}  // namespace Level
}  // namespace engine
