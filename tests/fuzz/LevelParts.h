// The default level as the fuzz targets see it: its top-level objects (templates and objects of
// the scene), each with the others its references reach and the assets it names, and every
// designer field of its components. A part of the level (some objects and all they need) loads in
// a few milliseconds under the sanitizers, the whole level in hundreds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/DefaultLevel.h"
#include "app/Modules.h"
#include "engine/reflect/Description.h"
#include "engine/reflect/JsonText.h"
#include "engine/scene/ComponentType.h"

namespace fuzz {
using Json = nlohmann::ordered_json;

/// One designer field of one component in the default level, set in the file or not.
struct Site {
    size_t root;                   ///< the top-level object that holds it
    Json::json_pointer component;  ///< within that object
    std::string field;
    const engine::FieldInfo* info;
};

/// A top-level object (a template or an object of the scene) and what it needs to load: the
/// other top-level objects its references reach, and the assets named anywhere in it.
struct Root {
    bool isTemplate;
    Json object;
    std::vector<size_t> refers;
    std::vector<std::string> assets;  ///< "category/name"
};

struct Path {
    std::string text;  ///< as a reference names the object
    size_t root;
};

struct Level {
    Json header;  ///< everything but assets, templates and scene
    Json assets;
    std::vector<Root> roots;
    std::vector<Site> sites;
    std::vector<Path> paths;
};

inline void Collect(Level& level, const Json& o, size_t root, const Json::json_pointer& at, const std::string& path) {
    level.paths.push_back({path, root});
    if (o.contains("components"))
        for (size_t c = 0; c < o["components"].size(); ++c) {
            const auto* type = dynamic_cast<const engine::DescribedType*>(
                engine::ComponentTypes::Find(o["components"][c].value("type", std::string())));
            if (!type) continue;
            for (const engine::FieldInfo& f : type->fields())
                if (!f.isState) level.sites.push_back({root, at / "components" / c, f.name, &f});
        }
    if (o.contains("children"))
        for (size_t i = 0; i < o["children"].size(); ++i) {
            const Json& child = o["children"][i];
            Collect(level, child, root, at / "children" / i, path + "/" + child.value("name", std::string()));
        }
}

/// The top-level object a reference held `depth` levels below a root names, if it leaves that
/// root; over-counting only loads an object more.
inline std::optional<size_t> Referred(const Level& level, bool fromTemplate, int depth, std::string_view path) {
    const auto named = [&](bool isTemplate, std::string_view name) -> std::optional<size_t> {
        for (size_t r = 0; r < level.roots.size(); ++r)
            if (level.roots[r].isTemplate == isTemplate && level.roots[r].object.value("name", "") == name) return r;
        return std::nullopt;
    };
    const auto first = [](std::string_view p) { return p.substr(0, p.find('/')); };
    if (path.rfind("template:", 0) == 0) return named(true, first(path.substr(9)));
    if (path.rfind('/', 0) == 0) return named(false, first(path.substr(1)));
    while (!path.empty()) {
        const std::string_view step = first(path);
        path = step.size() < path.size() ? path.substr(step.size() + 1) : std::string_view();
        if (step == "..")
            --depth;
        else if (step != "." && !step.empty())
            return depth < 0 ? named(fromTemplate, step) : std::nullopt;
    }
    return std::nullopt;
}

/// Every asset a string in `j` names ("category/name"; curves are always loaded).
inline void AssetsNamed(const Level& level, const Json& j, std::vector<std::string>& names) {
    if (j.is_string()) {
        for (auto cat = level.assets.begin(); cat != level.assets.end(); ++cat)
            if (cat.key() != "curves" && cat.value().contains(j.get<std::string>()))
                names.push_back(cat.key() + "/" + j.get<std::string>());
    } else if (j.is_structured()) {
        for (const Json& e : j) AssetsNamed(level, e, names);
    }
}

inline void Scan(Level& level, size_t root, const Json& j, int depth) {
    Root& r = level.roots[root];
    if (j.is_string()) {
        AssetsNamed(level, j, r.assets);
        return;
    }
    if (j.is_object()) {
        if (j.contains("ref") && j["ref"].is_string())
            if (auto to = Referred(level, r.isTemplate, depth, j["ref"].get<std::string>())) r.refers.push_back(*to);
        for (auto it = j.begin(); it != j.end(); ++it) Scan(level, root, it.value(), depth + (it.key() == "children"));
    } else if (j.is_array()) {
        for (const Json& e : j) Scan(level, root, e, depth);
    }
}

inline const Level& Default() {
    static const Level level = [] {
        app::RegisterAllComponents();
        Level l;
        l.header = engine::ParseJson(embedded::defaultLevel, "default level");
        l.assets = l.header["assets"];
        for (const char* list : {"templates", "scene"})
            for (const Json& o : l.header[list]) l.roots.push_back({list == std::string_view("templates"), o, {}, {}});
        for (const char* key : {"assets", "templates", "scene"}) l.header.erase(key);
        for (size_t r = 0; r < l.roots.size(); ++r) {
            const std::string name = l.roots[r].object.value("name", std::string());
            Collect(l, l.roots[r].object, r, Json::json_pointer(),
                    l.roots[r].isTemplate ? "template:" + name : "/" + name);
            Scan(l, r, l.roots[r].object, 0);
        }
        return l;
    }();
    return level;
}

/// The named assets into `part`, with the assets they name in turn (a material its texture), and
/// every curve.
inline void AddAssets(const Level& level, Json& part, std::vector<std::string> names) {
    Json& assets = part["assets"] = Json::object();
    if (level.assets.contains("curves")) assets["curves"] = level.assets["curves"];
    while (!names.empty()) {
        const std::string key = names.back();
        names.pop_back();
        const std::string category = key.substr(0, key.find('/')), name = key.substr(key.find('/') + 1);
        if (assets.contains(category) && assets[category].contains(name)) continue;
        const Json& def = level.assets[category][name];
        assets[category][name] = def;
        AssetsNamed(level, def, names);
    }
}

/// The level an input loads: the header, the changed top-level objects, what they refer to (in
/// the file's order), and the assets those name (and the assets those name, as a material its
/// texture). The whole default level takes hundreds of milliseconds to load here; the part that a
/// few fields touch, a few.
inline Json Part(const Level& level, std::vector<size_t> wanted, std::vector<size_t>& index) {
    std::vector<bool> in(level.roots.size(), false);
    while (!wanted.empty()) {
        const size_t r = wanted.back();
        wanted.pop_back();
        if (in[r]) continue;
        in[r] = true;
        wanted.insert(wanted.end(), level.roots[r].refers.begin(), level.roots[r].refers.end());
    }
    Json part = level.header;
    std::vector<std::string> names;
    for (size_t r = 0; r < level.roots.size(); ++r)
        if (in[r]) names.insert(names.end(), level.roots[r].assets.begin(), level.roots[r].assets.end());
    AddAssets(level, part, std::move(names));
    part["templates"] = Json::array();
    part["scene"] = Json::array();
    index.assign(level.roots.size(), 0);
    for (size_t r = 0; r < level.roots.size(); ++r)
        if (in[r]) {
            Json& list = part[level.roots[r].isTemplate ? "templates" : "scene"];
            index[r] = list.size();
            list.push_back(level.roots[r].object);
        }
    return part;
}

}  // namespace fuzz
