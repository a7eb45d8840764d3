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
#include <utility>
#include <vector>

#include "engine/reflect/ReadContext.h"

namespace engine {

class Scene;
class SceneObject;
class Curve;

/// A level's text and where it came from.
struct LevelSource {
    /// Shown in errors, e.g. "levels/x.json".
    std::string name;
    std::string text;
    /// Folder that file paths inside the level are relative to; empty for an embedded level.
    std::filesystem::path folder;
    /// The level file itself; empty for an embedded level.
    std::filesystem::path file;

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
/// Lets a module read a key of the level's "settings" object. `reset`, when given, runs before
/// every Load, so that a level without the key gets the module's defaults rather than what the
/// level before it set. While a level is only checked, `read` should check without applying
/// (ReadContext::CheckOnly).
void RegisterSetting(const std::string& key, std::function<void(const nlohmann::ordered_json&, ReadContext&)> read,
                     std::function<void()> reset = {});

/// Loads `source` into `scene` (which should be empty); OnCreate has run on every active object
/// when it returns. Throws LevelError, leaving the scene empty.
void Load(const LevelSource& source, Scene& scene);

/// Ends the running level and loads `source` in its place: every routine stops, the scene is
/// cleared, the level is loaded and the level clock starts over. Throws LevelError, leaving the
/// scene empty.
void Reload(Scene& scene, const LevelSource& source);

/// Reads and checks `source` completely, as Load does, in a scratch scene that runs no hook;
/// the running scene, its layers and its settings are left as they were. Throws LevelError.
/// The next Load (or Reload) of the same source takes the parsed text, the built assets and,
/// when a scene was running at the check, the built objects from here instead of making them
/// again (only their hooks run then), unless a file they were read from has changed.
void Check(const LevelSource& source);
/// Checks `document`, a level already parsed (or built in memory) that `source` names, as Check
/// checks a text, with the same errors and pointers; `source.text` is not read. Nothing is kept
/// for the next Load, which has no text to compare with this one, and what an earlier check kept
/// is dropped.
void Check(const LevelSource& source, const nlohmann::ordered_json& document);

/// Where an object of the running level came from in its file.
struct ObjectOrigin {
    /// JSON pointer of the object, e.g. "/scene/3/children/0".
    std::string pointer;
    /// Each component the file gave the object, in order: its type and index in "components".
    std::vector<std::pair<std::string, size_t>> components;
};

/// The running level (the last one Load built): its source, the files it read (the level file
/// first, when it has one), its named assets and curves, and where its objects came from.
const LevelSource& Running();
const std::vector<std::filesystem::path>& FilesRead();
std::shared_ptr<void> FindRunningAsset(std::string_view category, std::string_view name);
const Curve* FindRunningCurve(std::string_view name);
/// Null for objects the file did not hold (clones, objects made at run time).
const ObjectOrigin* OriginOf(const SceneObject& object);

/// Finds what a reference names: "A/B" relative to `holder` ("..": its parent), "/A/B" from the
/// scene's root, "template:T/B" inside a template. Null with `problem` set when nothing or more
/// than one object matches a step.
SceneObject* ResolvePath(const Scene& scene, SceneObject* holder, std::string_view path, std::string& problem);

/// `relative` inside `folder`, or a LevelError when it is absolute or leaves the folder.
std::filesystem::path ResolveFile(const std::filesystem::path& folder, const std::string& relative,
                                  const ReadContext& ctx);

}  // namespace Level
}  // namespace engine
