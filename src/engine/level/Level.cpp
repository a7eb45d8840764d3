// Level files: the loader that checks a file and builds its scene (layers, assets, settings,
// templates, objects, components, references), and the module's registries and look-ups.
//
// Index of this file:
// [SECTION] registries and the running level
// [SECTION] the loader
// [SECTION] paths and level sources
// [SECTION] public API (load, reload, check, look-ups, file paths)
#include "engine/level/Level.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>

#include "engine/core/Curve.h"
#include "engine/core/Files.h"
#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/reflect/Description.h"
#include "engine/reflect/JsonText.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// [SECTION] registries and the running level

std::map<std::string, AssetLoader>& Categories() {
    // Function-local, so the map exists from the first call on, however early a module registers.
    // Being sorted, it also lists the known categories in alphabetical order in error messages.
    static std::map<std::string, AssetLoader> categories;
    return categories;
}
std::map<std::string, std::function<void(const Json&, ReadContext&)>>& Settings() {
    static std::map<std::string, std::function<void(const Json&, ReadContext&)>> settings;
    return settings;
}

std::map<std::string, std::function<void()>>& SettingResets() {
    static std::map<std::string, std::function<void()>> resets;
    return resets;
}

/// What the last successful Load leaves for live edits, saves and the file watcher.
struct RunningLevel {
    // Written only by Loader::Finish, so a load that throws leaves the previous record in place.
    // Replacing `curves` frees the old nodes, which ends the life of pointers handed out by
    // FindRunningCurve.
    LevelSource source;
    std::vector<fs::path> files;
    std::map<std::string, Curve> curves;
    std::map<std::string, std::shared_ptr<void>> assets;
    std::unordered_map<uint64_t, Level::ObjectOrigin> origins;
};
RunningLevel& Running() {
    static RunningLevel running;
    return running;
}

/// What the last Check parsed and built, for the Load of the same text that follows it (a hot
/// reload checks a file before it swaps it in): that load then neither parses the text nor
/// builds the assets and objects again, but takes the check's objects into its scene and brings
/// them to life there. Kept only while the files the assets came from stay unchanged.
struct CheckedLevel {
    std::string name, text;
    fs::path folder;
    // Null means that nothing is kept. Matches tests this first, so an emptied record never
    // matches a source, not even one with an empty text and name.
    std::shared_ptr<const Json> root;
    std::map<std::string, std::shared_ptr<void>> built;
    // The objects, which ran no hook; their components may point into `curves`' nodes.
    std::unique_ptr<Scene> scene;
    std::map<std::string, Curve> curves;
    std::unordered_map<uint64_t, Level::ObjectOrigin> origins;
    // The asset files with their write times at the check; nullopt stands for a time that could
    // not be read. A file that was there at the check and is gone at the load therefore compares
    // unequal and forces a full build.
    std::vector<std::pair<fs::path, std::optional<fs::file_time_type>>> files;

    bool Matches(const LevelSource& source) const {
        if (!root || source.text != text || source.name != name || source.folder != folder) return false;
        for (const auto& [path, stamp] : files)
            if (StampOf(path) != stamp) return false;
        return true;
    }

    static std::optional<fs::file_time_type> StampOf(const fs::path& path) {
        std::error_code ec;
        const auto time = fs::last_write_time(path, ec);
        return ec ? std::nullopt : std::optional(time);
    }
};
CheckedLevel& Checked() {
    // Never destroyed: a scene kept at exit would free its components after the registries.
    static CheckedLevel& checked = *new CheckedLevel;
    return checked;
}

// [SECTION] the loader

class Loader final : public ReadContext {
public:
    /// `document`, when given, is `source` already parsed; its text is not read then.
    Loader(const LevelSource& source, Scene& scene, bool checkOnly, const Json* document = nullptr)
        : source_(source), scene_(scene), checkOnly_(checkOnly), document_(document) {
        file_ = source.name;
    }

    bool CheckOnly() const override { return checkOnly_; }

    /// Builds the level. A check leaves its objects built, without hooks, in its scratch scene
    /// (Level::Check keeps it); the Load of the same text takes them into its own scene.
    void Run() {
        CheckedLevel& checked = Checked();
        std::shared_ptr<const Json> parsed;
        std::unique_ptr<Scene> built;
        // Only a real load from text may take the kept results. A second check parses and builds
        // afresh, and a given document has no text to compare.
        if (!document_ && !checkOnly_ && checked.Matches(source_)) {
            parsed = std::move(checked.root);
            built_ = std::move(checked.built);
            built = std::move(checked.scene);
            curves_ = std::move(checked.curves);
            origins_ = std::move(checked.origins);
            // Assets found in `built_` are not loaded again, so FindAsset would not record their
            // files; without this copy they would be missing from FilesRead after the load.
            for (const auto& [path, stamp] : checked.files) files_.push_back(path);
        } else if (!document_) {
            parsed = std::make_shared<const Json>(ParseJson(source_.text, file_));
        }
        // The record is emptied before anything is validated, so a level that fails below leaves
        // no older result to be matched later. `parsed` shares ownership of the document and keeps
        // `root` valid.
        checked = CheckedLevel();
        const Json& root = document_ ? *document_ : *parsed;
        if (!root.is_object()) Fail("a level object", root);
        // Unknown keys are errors instead of being skipped: a misspelt "scnee" is reported at
        // "/scnee", where ignoring it would load a level without objects.
        for (auto it = root.begin(); it != root.end(); ++it) {
            static const char* known[] = {"format", "layers", "assets", "settings", "templates", "scene"};
            if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) ==
                std::end(known)) {
                Step step(*this, it.key());
                FailWith("unknown key " + Quoted(it.key()) +
                         " (expected format, layers, assets, settings, templates, scene)");
            }
        }
        {
            Step step(*this, "format");
            const Json f = root.value("format", Json());
            if (f != "runner-level/1") Fail("\"runner-level/1\"", f);
        }
        // Layer names come before the objects because ReadObject turns a "layer" name into its
        // index through Layers. They are applied on the reuse path too, since CheckIn put the
        // earlier names back after the check.
        ReadLayers(root.value("layers", Json::array({"Default"})));
        // Settings first: the world limit bounds the numbers of assets and objects alike.
        if (root.contains("settings")) {
            Step step(*this, "settings");
            ReadSettings(root["settings"]);
        }
        // A check made without a running scene keeps no objects, so `built` can be null although
        // the source matched. The parsed text and the built assets are still used then, while
        // curves and objects are read again below.
        if (built) {
            // Checked a moment ago: only the settings were left to apply.
            scene_.BeginBatch();
            AdoptChecked(*built);
            Finish();
            return;
        }
        if (root.contains("assets")) {
            Step step(*this, "assets");
            ReadAssets(root["assets"]);
        }
        // From here until the batch ends, objects exist but have not come to life. That lets a
        // component refer to an object further down the file, and lets a failure drop the whole
        // set before any hook has run.
        scene_.BeginBatch();
        try {
            if (root.contains("templates")) {
                Step step(*this, "templates");
                ReadObjectList(root["templates"], nullptr, true);
            }
            if (root.contains("scene")) {
                Step step(*this, "scene");
                ReadObjectList(root["scene"], nullptr, false);
            }
            // Templates are read as ordinary parentless objects and marked only now. This has to
            // precede ResolveReferences, whose "template:" paths ask Scene::FindTemplate.
            for (SceneObject* t : templateRoots_) scene_.MarkTemplate(*t);
            ResolveReferences();
        } catch (...) {
            // The batch is closed without hooks and the scene emptied before the error travels on,
            // so no half-read level stays behind. Finish has not run, so Level::Running() still
            // describes the level before this one.
            scene_.EndBatchWithoutHooks();
            scene_.Clear();
            throw;
        }
        if (checkOnly_) {
            scene_.EndBatchWithoutHooks();
            // A document has no text for a later load to be matched against.
            if (document_) return;
            // Everything a matching Load needs is moved out of this loader. The scene is missing
            // here because CheckIn owns it and stores it once Run has returned.
            checked.name = source_.name;
            checked.text = source_.text;
            checked.folder = source_.folder;
            checked.root = std::move(parsed);
            checked.built = std::move(built_);
            checked.curves = std::move(curves_);
            checked.origins = std::move(origins_);
            for (const fs::path& f : files_) checked.files.emplace_back(f, CheckedLevel::StampOf(f));
            return;
        }
        Finish();
    }

    void RequestObject(std::string path, std::function<std::string(SceneObject&)> assign) override {
        // The path cannot be resolved yet, as its target may not have been read. The pointer is
        // stored so that a later failure names this field, and the holder so that a relative path
        // has its start; outside a component the holder is null and such a path starts at the
        // scene root.
        requests_.push_back({std::move(path), pointer_, holder_, std::move(assign)});
    }

    // The address returned is that of a map node. It survives both later insertions and the moves
    // of the whole map into CheckedLevel and RunningLevel, so a component may keep it while the
    // level runs.
    const Curve* FindCurve(std::string_view name) const override {
        auto it = curves_.find(std::string(name));
        return it == curves_.end() ? nullptr : &it->second;
    }

    std::shared_ptr<void> FindAsset(std::string_view category, std::string_view name) override {
        // The cache key is category and name, e.g. "sounds/hit" for the definition at
        // "/assets/sounds/hit". A second request returns the same shared object instead of loading
        // it again.
        const std::string key = std::string(category) + "/" + std::string(name);
        if (auto it = built_.find(key); it != built_.end()) return it->second;
        auto def = definitions_.find(key);
        if (def == definitions_.end()) return nullptr;
        // Build on first use, reporting errors at the asset's own place in the file.
        const std::string saved = pointer_;
        pointer_ = "/assets/" + PointerToken(category) + "/" + PointerToken(name);
        fs::path file;
        if (def->second.is_object() && def->second.contains("file")) {
            Step step(*this, "file");
            if (!def->second["file"].is_string()) Fail("a file path relative to the level", def->second["file"]);
            file = Level::ResolveFile(source_.folder, def->second["file"].get<std::string>(), *this);
            files_.push_back(file);
        }
        // `at` finds the category because ReadAssets stores definitions only after it has seen the
        // category registered. `file` stays empty for a definition without a "file" key.
        auto asset = Categories().at(std::string(category))(def->second, file, *this);
        pointer_ = saved;
        built_[key] = asset;
        return asset;
    }

private:
    /// The check's objects join the scene's batch with the ids this load gives them.
    void AdoptChecked(Scene& built) {
        // The objects were numbered by the scratch scene and get new ids here, all shifted by one
        // offset. With an offset of 100 the origin stored under id 3 moves to 103; left under 3 it
        // would no longer be found by OriginOf. An offset of 0 means the ids, and so the keys,
        // still hold.
        const uint64_t offset = scene_.AdoptBatch(built);
        if (offset == 0) return;
        std::unordered_map<uint64_t, Level::ObjectOrigin> moved;
        moved.reserve(origins_.size());
        for (auto& [id, origin] : origins_) moved.emplace(id + offset, std::move(origin));
        origins_ = std::move(moved);
    }

    /// The loaded level becomes the running one, and its objects come to life.
    void Finish() {
        // The running record is filled before EndBatch, so hooks that look up the level, its
        // curves or its assets see the new one. The level file comes first in `files`, an embedded
        // level adds none, and a file shared by two assets is listed twice.
        RunningLevel& running = Running();
        running.source = source_;
        running.files.clear();
        if (!source_.file.empty()) running.files.push_back(source_.file);
        running.files.insert(running.files.end(), files_.begin(), files_.end());
        running.curves = std::move(curves_);
        running.assets = std::move(built_);
        running.origins = std::move(origins_);
        scene_.EndBatch();
    }

    struct Request {
        std::string path;
        // The place of the field that asked; ResolveReferences runs long after the Step objects
        // that led there are gone.
        std::string pointer;
        SceneObject* holder;
        std::function<std::string(SceneObject&)> assign;
    };

    void ReadLayers(const Json& layers) {
        Step step(*this, "layers");
        if (!layers.is_array() || layers.empty() || layers.size() > 32) Fail("a list of 1 to 32 layer names", layers);
        // Names are collected and checked first and set in one go, so a bad list changes no layer.
        // For ["Default", "Enemy", "Default"] the error points at "/layers/2".
        std::vector<std::string> names;
        for (size_t i = 0; i < layers.size(); ++i) {
            Step s(*this, i);
            if (!layers[i].is_string() || layers[i].get<std::string>().empty()) Fail("a layer name", layers[i]);
            const std::string name = layers[i].get<std::string>();
            if (std::find(names.begin(), names.end(), name) != names.end())
                FailWith("duplicate layer name " + Quoted(name));
            names.push_back(name);
        }
        Layers::SetNames(names.data(), int(names.size()));
    }

    void ReadAssets(const Json& assets) {
        if (!assets.is_object()) Fail("an object of asset categories", assets);
        for (auto cat = assets.begin(); cat != assets.end(); ++cat) {
            Step step(*this, cat.key());
            if (!cat.value().is_object()) Fail("an object of named assets", cat.value());
            // Curves are read on the spot, not stored as definitions. Other assets are built only
            // after the last category has been read, so their loaders find each curve wherever
            // "curves" stands in the file.
            if (cat.key() == "curves") {
                for (auto it = cat.value().begin(); it != cat.value().end(); ++it) {
                    Step s(*this, it.key());
                    Curve c;
                    FieldTraits<Curve>::Read(c, it.value(), *this);
                    curves_[it.key()] = std::move(c);
                }
                continue;
            }
            // This pass only validates paths and drops the result; FindAsset resolves them again
            // when it builds. A path that leaves the folder is thus refused before any asset is
            // built, and reported ahead of an unknown category.
            for (auto it = cat.value().begin(); it != cat.value().end(); ++it) {
                if (it.value().is_object() && it.value().contains("file")) {
                    Step s(*this, it.key());
                    Step f(*this, "file");
                    if (!it.value()["file"].is_string()) Fail("a file path relative to the level", it.value()["file"]);
                    Level::ResolveFile(source_.folder, it.value()["file"].get<std::string>(), *this);
                }
            }
            if (!Categories().count(cat.key())) {
                std::string known = "curves";
                for (auto& [k, v] : Categories()) known += ", " + k;
                FailWith("unknown asset category " + Quoted(cat.key()) + " (expected " + known + ")");
            }
            for (auto it = cat.value().begin(); it != cat.value().end(); ++it)
                definitions_[cat.key() + "/" + it.key()] = it.value();
        }
        // Build every asset now so that errors surface at load even when nothing uses them.
        for (auto& [key, def] : definitions_) {
            // The key is split at its first slash: "sounds/ui/click" gives "sounds" and
            // "ui/click". Asset names may therefore hold slashes but a category name may not.
            // FindAsset adds to `built_`, not to the map being walked.
            const auto slash = key.find('/');
            FindAsset(key.substr(0, slash), key.substr(slash + 1));
        }
    }

    void ReadSettings(const Json& settings) {
        if (!settings.is_object()) Fail("an object", settings);
        for (auto it = settings.begin(); it != settings.end(); ++it) {
            Step step(*this, it.key());
            if (it.key() == "objectBudget") {
                ReadObjectBudget(it.value());
                continue;
            }
            if (it.key() == "worldLimit") {
                ReadWorldLimit(it.value());
                continue;
            }
            // Modules add their keys through RegisterSetting. The handlers run during a check as
            // well, and CheckOnly() on the context lets them tell the two apart.
            auto handler = Settings().find(it.key());
            if (handler == Settings().end()) {
                std::string known = "objectBudget, worldLimit";
                for (auto& [k, v] : Settings()) known += ", " + k;
                FailWith("unknown setting " + Quoted(it.key()) + " (expected " + known + ")");
            }
            handler->second(it.value(), *this);
        }
    }

    void ReadObjectList(const Json& list, Transform* parent, bool templates) {
        if (!list.is_array()) Fail("a list of objects", list);
        for (size_t i = 0; i < list.size(); ++i) {
            Step step(*this, i);
            SceneObject& o = ReadObject(list[i], parent);
            // Only top-level entries count as templates; children arrive with `templates` false.
            // Their names must differ because "template:<name>" finds them by name alone, whereas
            // objects in the scene may share a name until a path has to choose between them.
            if (templates && !parent) {
                for (SceneObject* t : templateRoots_)
                    if (t->name() == o.name()) FailWith("duplicate template name " + Quoted(o.name()));
                templateRoots_.push_back(&o);
            }
        }
    }

    template <class V>
    V ReadValue(const Json& obj, const char* key, V fallback) {
        // A missing key gives the fallback unread. A present one goes through the same FieldTraits
        // reader as a component field, with the pointer on the key, so wrong types are reported
        // alike.
        if (!obj.contains(key)) return fallback;
        Step step(*this, key);
        V v = fallback;
        FieldTraits<V>::Read(v, obj[key], *this);
        return v;
    }

    SceneObject& ReadObject(const Json& obj, Transform* parent) {
        if (!obj.is_object()) Fail("an object", obj);
        // A root has depth 1 and a child of an object at depth 3 has depth 4. As ReadObject and
        // ReadObjectList call each other for children, the limit also bounds the recursion.
        const int depth = parent ? Scene::DepthOf(parent->gameObject()) + 1 : 1;
        if (depth > Scene::kMaxDepth)
            FailWith("objects nest deeper than " + std::to_string(Scene::kMaxDepth) + " generations");
        // Tested before the object is made, so the budget itself can be reached: with a budget of
        // 100 the 100th object is created at a count of 99 and the 101st is refused.
        if (scene_.ObjectCount() >= scene_.objectBudget())
            FailWith("more objects than the object budget of " + std::to_string(scene_.objectBudget()) +
                     " (/settings/objectBudget)");
        static const char* known[] = {"name",     "tag",   "layer",      "active",  "position",
                                      "rotation", "scale", "components", "children"};
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) ==
                std::end(known)) {
                Step step(*this, it.key());
                FailWith("unknown key " + Quoted(it.key()) +
                         " of an object (expected name, tag, layer, active, position, rotation, scale, "
                         "components, children)");
            }
        }
        // A name must be given and not empty, and '/' is barred because Walk splits paths at it:
        // an object named "a/b" could never be reached.
        std::string name;
        {
            Step step(*this, "name");
            const Json n = obj.value("name", Json());
            if (!n.is_string() || n.get<std::string>().empty()) Fail("an object name", n);
            name = n.get<std::string>();
            if (name.find('/') != std::string::npos) FailWith("an object name may not contain '/'");
        }
        SceneObject& o = scene_.CreateObject(name, parent);
        // Remembers where the object stands, e.g. "/scene/0/children/2". ComponentPointer later
        // extends this text to name a component's place in the file.
        Level::ObjectOrigin& origin = origins_[o.id()];
        origin.pointer = pointer_;
        o.SetTag(ReadValue<std::string>(obj, "tag", "Untagged"));
        if (obj.contains("layer")) {
            Step step(*this, "layer");
            const Json& l = obj["layer"];
            // A value that is no string takes the same -1 as an unknown name, so both end in one
            // error.
            const int layer = l.is_string() ? Layers::NameToLayer(l.get<std::string>()) : -1;
            if (layer < 0) Fail("a layer name from /layers", l);
            o.SetLayer(layer);
        }
        o.SetActive(ReadValue<bool>(obj, "active", true));
        o.transform().SetLocalPosition(ReadValue<Vec3>(obj, "position", Vec3(0.0f)));
        o.transform().SetLocalRotation(ReadValue<Quat>(obj, "rotation", Quat(1, 0, 0, 0)));
        o.transform().SetLocalScale(ReadValue<Vec3>(obj, "scale", Vec3(1.0f)));
        if (obj.contains("components")) {
            Step step(*this, "components");
            const Json& list = obj["components"];
            if (!list.is_array()) Fail("a list of components", list);
            for (size_t i = 0; i < list.size(); ++i) {
                Step s(*this, i);
                ReadComponent(list[i], o);
                // ReadComponent has already made sure that "type" is a string, so it can be read
                // without a test here. Entries keep file order, which ComponentPointer relies on
                // when it pairs the k-th component of a type with the k-th entry of that type.
                origin.components.emplace_back(list[i]["type"].get<std::string>(), i);
            }
        }
        if (obj.contains("children")) {
            Step step(*this, "children");
            ReadObjectList(obj["children"], &o.transform(), false);
        }
        return o;
    }

    void ReadComponent(const Json& c, SceneObject& o) {
        if (!c.is_object()) Fail("a component {\"type\": ...}", c);
        std::string typeName;
        {
            Step step(*this, "type");
            const Json t = c.value("type", Json());
            if (!t.is_string()) Fail("a component type name", t);
            typeName = t.get<std::string>();
        }
        // The cast also turns away a registered type that has no field description, since
        // ReadFields needs one; it is reported as unknown too.
        const auto* type = dynamic_cast<const DescribedType*>(ComponentTypes::Find(typeName));
        if (!type) {
            Step step(*this, "type");
            FailWith("unknown component type " + Quoted(typeName));
        }
        Component& component = o.AddComponent(*type);
        if (c.contains("enabled")) {
            Step step(*this, "enabled");
            if (!c["enabled"].is_boolean()) Fail("true or false", c["enabled"]);
            component.SetEnabled(c["enabled"].get<bool>());
        }
        // Set only while the fields are read, so that RequestObject ties each reference to the
        // object it starts from.
        holder_ = &o;
        type->ReadFields(component, c, *this);
        holder_ = nullptr;
    }

    void ResolveReferences() {
        for (Request& r : requests_) {
            std::string problem;
            // Runs once the whole tree stands, so references may point forwards or backwards in
            // the file. `assign` returns an empty string when it accepts the target, otherwise
            // what it wanted instead, such as a missing component.
            SceneObject* target = Level::ResolvePath(scene_, r.holder, r.path, problem);
            pointer_ = r.pointer;
            // "/" alone walks no step: it names the root of the scene, which is no object.
            if (!target && problem.empty()) problem = "it names no object (the scene root is not one)";
            if (!target) FailWith("unresolved reference " + Quoted(r.path) + ": " + problem);
            const std::string expected = r.assign(*target);
            if (!expected.empty())
                FailWith("reference " + Quoted(r.path) + ": expected " + expected + ", got " + Quoted(target->Path()));
        }
        pointer_.clear();
    }

    void ReadObjectBudget(const Json& j) {
        // Takes effect at once: ReadObject compares against the scene's budget, and settings are
        // read before templates and scene.
        int budget = 0;
        FieldTraits<int>::Read(budget, j, *this);
        if (budget < 1) Fail("a number of objects above 0", j);
        scene_.SetObjectBudget(size_t(budget));
    }

    // The range test is written as a negated "inside", so NaN fails it as well. The limit is
    // stored twice: the context's copy bounds values read during this load, the scene's copy is
    // what later live edits pick up.
    void ReadWorldLimit(const Json& j) {
        // Past 1e15 a float's step exceeds a metre, and products of two values leave float range.
        if (!j.is_number() || !(j.get<double>() >= 1.0 && j.get<double>() <= 1e15))
            Fail("a distance in units from 1 to 1e15", j);
        worldLimit_ = j.get<float>();
        scene_.SetWorldLimit(worldLimit_);
    }

    // Source and scene are held by reference and must outlive the loader.
    const LevelSource& source_;
    Scene& scene_;
    bool checkOnly_;
    const Json* document_;
    std::vector<fs::path> files_;
    std::unordered_map<uint64_t, Level::ObjectOrigin> origins_;
    SceneObject* holder_ = nullptr;
    std::vector<Request> requests_;
    std::vector<SceneObject*> templateRoots_;
    std::map<std::string, Curve> curves_;
    std::map<std::string, Json> definitions_;
    std::map<std::string, std::shared_ptr<void>> built_;
};
// [SECTION] paths and level sources

SceneObject* Walk(const Scene& scene, SceneObject* from, std::string_view path, std::string& problem) {
    // A null `at` stands for the scene root, above all objects. For "Door/Handle" the first round
    // takes "Door" and leaves "Handle", the second finds no slash, takes the rest and ends the
    // loop.
    SceneObject* at = from;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty steps and "." stay where they are, so "a//b" equals "a/b". When a path from the
        // root has no other steps, the result is null with `problem` still empty, which the caller
        // has to expect.
        if (step.empty() || step == ".") continue;
        // Going up from a root object is an error and does not lead to the scene root.
        if (step == "..") {
            Transform* p = at ? at->transform().parent() : nullptr;
            if (!p) {
                problem = "\"..\" goes above the top of the tree";
                return nullptr;
            }
            at = &p->gameObject();
            continue;
        }
        SceneObject* found = nullptr;
        int matches = 0;
        // All candidates are counted instead of stopping at the first, because a name borne by two
        // siblings is refused: picking one would make the reference depend on their order.
        if (!at) {
            for (SceneObject* r : scene.roots())
                if (r->name() == step) found = r, ++matches;
        } else {
            for (int i = 0; i < at->transform().childCount(); ++i) {
                SceneObject& child = at->transform().GetChild(i).gameObject();
                if (child.name() == step) found = &child, ++matches;
            }
        }
        if (matches == 0) {
            problem = "no object " + Quoted(step) + (at ? " under " + Quoted(at->Path()) : " at the scene root");
            return nullptr;
        }
        if (matches > 1) {
            problem = "the path is not unique: " + std::to_string(matches) + " objects are named " + Quoted(step) +
                      (at ? " under " + Quoted(at->Path()) : " at the scene root");
            return nullptr;
        }
        at = found;
    }
    return at;
}
}  // namespace

// The name stays as given, for messages, while `file` and `folder` are made absolute. Even for a
// bare "a.json" the folder is then not empty, which matters because ResolveFile takes an empty
// folder for an embedded level.
LevelSource LevelSource::FromFile(const fs::path& file) {
    LevelSource source;
    source.name = file.string();
    if (std::string problem = Files::ReadWhole(file, Files::kLevelLimit, source.text); !problem.empty())
        throw LevelError(ShownPath(source.name) + ": " + problem);
    std::error_code ec;
    source.file = fs::absolute(file, ec);
    if (ec) throw LevelError(ShownPath(source.name) + ": cannot be read: " + ec.message());
    source.folder = source.file.parent_path();
    return source;
}

LevelSource LevelSource::Embedded(std::string name, std::string_view text) {
    // File and folder stay empty: Finish then lists no level file, and ResolveFile refuses asset
    // paths.
    return LevelSource{std::move(name), std::string(text), {}, {}};
}

// [SECTION] public API (load, reload, check, look-ups, file paths)

namespace Level {

void RegisterAssetCategory(const std::string& category, AssetLoader loader) {
    Categories()[category] = std::move(loader);
}

void RegisterSetting(const std::string& key, std::function<void(const Json&, ReadContext&)> read,
                     std::function<void()> reset) {
    // Registering a key again replaces its reader. Without a `reset` an earlier one stays, and a
    // key that has none keeps its last values from one level to the next.
    Settings()[key] = std::move(read);
    if (reset) SettingResets()[key] = std::move(reset);
}

void Load(const LevelSource& source, Scene& scene) {
    // Defaults go in before the file is read, so a level that omits a setting does not inherit the
    // previous level's value. They stay applied even if the load then fails. The scene is not
    // emptied here; Reload does that.
    scene.SetObjectBudget(Scene::kDefaultObjectBudget);
    scene.SetWorldLimit(kDefaultWorldLimit);
    for (auto& [key, reset] : SettingResets()) reset();
    Loader loader(source, scene, false);
    loader.Run();
}

void Reload(Scene& scene, const LevelSource& source) {
    // Routines and old objects go before the load starts. Finish frees the old curves, which
    // components of the old scene may still point to. If Load throws, the old level is already
    // gone and MarkLevelLoaded is not reached.
    RoutineScheduler::Current().Clear();
    scene.Clear();
    Load(source, scene);
    Time::MarkLevelLoaded();
}

namespace {
void CheckIn(const LevelSource& source, const Json* document) {
    // A check touches two things the running game shares: the current scene, which the scratch
    // scene replaces when it is made, and the layer names, which ReadLayers overwrites. Both are
    // noted here first.
    Scene* running = Scene::CurrentOrNull();
    std::vector<std::string> layers;
    for (int i = 0; i < Layers::kCount && !Layers::LayerToName(i).empty(); ++i)
        layers.push_back(Layers::LayerToName(i));
    const auto restore = [&] {
        if (!layers.empty()) Layers::SetNames(layers.data(), int(layers.size()));
        if (running) running->MakeCurrent();
    };
    try {
        auto scratch = std::make_unique<Scene>();
        Loader loader(source, *scratch, true, document);
        loader.Run();
        // Without a running scene nothing will take the objects, and the scratch scene, current
        // since it was made, must not outlive the check.
        if (running && !document) Checked().scene = std::move(scratch);
    } catch (...) {
        // The scratch scene was destroyed while the exception left the try block, so making the
        // running scene current again is the last word. On success the same holds: by then the
        // scratch scene is either stored or gone.
        restore();
        throw;
    }
    restore();
}
}  // namespace

// Leaves its results for a Load of the same source. The document form below leaves nothing to
// reuse, and also drops what an earlier check had kept.
void Check(const LevelSource& source) { CheckIn(source, nullptr); }

void Check(const LevelSource& source, const nlohmann::ordered_json& document) { CheckIn(source, &document); }

// The qualifier is needed: inside this namespace a plain Running() would find this very function.
// The reference shows the new level as soon as a later load finishes.
const LevelSource& Running() { return engine::Running().source; }
const std::vector<fs::path>& FilesRead() { return engine::Running().files; }

// Only looks up and never builds. That is enough because ReadAssets builds each defined asset at
// load, used or not.
std::shared_ptr<void> FindRunningAsset(std::string_view category, std::string_view name) {
    const auto& assets = engine::Running().assets;
    auto it = assets.find(std::string(category) + "/" + std::string(name));
    return it == assets.end() ? nullptr : it->second;
}

const Curve* FindRunningCurve(std::string_view name) {
    const auto& curves = engine::Running().curves;
    auto it = curves.find(std::string(name));
    return it == curves.end() ? nullptr : &it->second;
}

const ObjectOrigin* OriginOf(const SceneObject& object) {
    const auto& origins = engine::Running().origins;
    // Null for an object the load did not record, such as one created while the game runs.
    auto it = origins.find(object.id());
    return it == origins.end() ? nullptr : &it->second;
}

SceneObject* ResolvePath(const Scene& scene, SceneObject* holder, std::string_view path, std::string& problem) {
    // Three forms: "template:Coin/Model" drops the nine characters of the prefix, finds template
    // "Coin" and walks to "Model" below it; "/Door" starts at the scene's roots; anything else
    // starts at the holder, so "." is the holder itself and ".." its parent.
    if (path.rfind("template:", 0) == 0) {
        std::string_view rest = path.substr(9);
        const size_t slash = rest.find('/');
        SceneObject* target = scene.FindTemplate(rest.substr(0, slash));
        if (!target) {
            problem = "no template named " + Quoted(rest.substr(0, slash));
            return nullptr;
        }
        return slash == std::string_view::npos ? target : Walk(scene, target, rest.substr(slash + 1), problem);
    }
    if (!path.empty() && path.front() == '/') return Walk(scene, nullptr, path.substr(1), problem);
    if (path.empty()) {
        problem = "an empty path";
        return nullptr;
    }
    return Walk(scene, holder, path, problem);
}

fs::path ResolveFile(const fs::path& folder, const std::string& relative, const ReadContext& ctx) {
    const fs::path p(relative);
    const std::string shown = "path \"" + ShownPath(relative) + "\"";
    // On Windows "C:a.png" and "\a.png" are not absolute yet still leave the folder, hence the
    // separate tests for root name and root directory.
    if (relative.empty() || p.is_absolute() || p.has_root_name() || p.has_root_directory())
        ctx.FailWith(shown + " must be relative to the level's folder");
    // Works on the text alone: "tex/../a.png" becomes "a.png" and passes, "tex/../../a.png"
    // becomes "../a.png" and is refused.
    const fs::path normal = p.lexically_normal();
    if (!normal.empty() && *normal.begin() == "..") ctx.FailWith(shown + " leaves the level's folder");
    if (folder.empty()) ctx.FailWith(shown + ": an embedded level has no folder to read files from");
    // Symbolic links may not lead out either. A name too long or a link loop is the file's
    // fault, reported like any other.
    std::error_code ec;
    // The folder is resolved as well, or a level reached through a link would not match its own
    // files. The weak form accepts a path whose end does not exist, so a missing file is not
    // reported here.
    const fs::path base = fs::weakly_canonical(folder, ec);
    if (ec) ctx.FailWith(shown + ": the level's folder cannot be resolved: " + ec.message());
    fs::path full = fs::weakly_canonical(base / normal, ec);
    if (ec) ctx.FailWith(shown + " cannot be resolved: " + ec.message());
    // Compares whole path components, not characters, so "/levels2/a.png" does not pass for a file
    // in "/levels". Reaching the end of `base` means that the full path starts with all of it.
    auto mismatch = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
    if (mismatch.first != base.end()) ctx.FailWith(shown + " leaves the level's folder");
    return full;
}

}  // namespace Level
}  // namespace engine
