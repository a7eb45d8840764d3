// Fuzz target: the default level with a few component fields changed to values their described
// type makes dangerous (a number at float range's edge or past the world limit, an int at its
// extremes, an index below zero, a reference to another object or to none). The input picks
// which fields and which values; the changed level is loaded, and one input in eight also
// played for a few frames. So the next field that overflows is found here, not by hand.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzRun.h"
#include "app/DefaultLevel.h"
#include "engine/reflect/Description.h"
#include "engine/reflect/JsonText.h"
#include "engine/scene/ComponentType.h"

namespace {
using Json = nlohmann::ordered_json;
using Kind = engine::FieldHint::Kind;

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

void Collect(Level& level, const Json& o, size_t root, const Json::json_pointer& at, const std::string& path) {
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
std::optional<size_t> Referred(const Level& level, bool fromTemplate, int depth, std::string_view path) {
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

void Scan(Level& level, size_t root, const Json& j, int depth) {
    Root& r = level.roots[root];
    if (j.is_string()) {
        for (auto cat = level.assets.begin(); cat != level.assets.end(); ++cat)
            if (cat.key() != "curves" && cat.value().contains(j.get<std::string>()))
                r.assets.push_back(cat.key() + "/" + j.get<std::string>());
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

const Level& Default() {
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

/// The level an input loads: the header, the changed top-level objects, what they refer to (in
/// the file's order), and the assets those name (and the assets those name, as a material its
/// texture). The whole default level takes hundreds of milliseconds to load here; the part that a
/// few fields touch, a few.
Json Part(const Level& level, std::vector<size_t> wanted, std::vector<size_t>& index) {
    std::vector<bool> in(level.roots.size(), false);
    while (!wanted.empty()) {
        const size_t r = wanted.back();
        wanted.pop_back();
        if (in[r]) continue;
        in[r] = true;
        wanted.insert(wanted.end(), level.roots[r].refers.begin(), level.roots[r].refers.end());
    }
    Json part = level.header;
    Json& assets = part["assets"] = Json::object();
    if (level.assets.contains("curves")) assets["curves"] = level.assets["curves"];
    std::vector<std::string> names;
    for (size_t r = 0; r < level.roots.size(); ++r)
        if (in[r]) names.insert(names.end(), level.roots[r].assets.begin(), level.roots[r].assets.end());
    while (!names.empty()) {
        const std::string key = names.back();
        names.pop_back();
        const std::string category = key.substr(0, key.find('/')), name = key.substr(key.find('/') + 1);
        if (assets.contains(category) && assets[category].contains(name)) continue;
        const Json& def = level.assets[category][name];
        assets[category][name] = def;
        // A material names its texture by a string field.
        for (auto it = def.begin(); def.is_object() && it != def.end(); ++it)
            if (it.value().is_string())
                for (auto cat = level.assets.begin(); cat != level.assets.end(); ++cat)
                    if (cat.key() != "curves" && cat.value().contains(it.value().get<std::string>()))
                        names.push_back(cat.key() + "/" + it.value().get<std::string>());
    }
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

/// Numbers at the edges: of a float, of the world limit, of an int, and the harmless ones.
double Number(uint8_t pick, uint8_t extra, bool integer) {
    static const double floats[] = {0.0,  -0.0,   1.0,     -1.0, 0.5,     1e-45, -1e-38, 999999, 1e6,  -1e6, 1000001,
                                    1e15, 3.4e38, -3.4e38, 1e38, FLT_MAX, 1e-6,  30.0,   1e5,    -1e5, 0.001};
    static const double ints[] = {0,          1,           -1,      2,       INT_MAX, INT_MIN, INT_MAX - 1.0,
                                  1e9,        -1e9,        1e9 + 1, 10000,   10001,   100000,  -2,
                                  2147483648, -2147483649, 3e9,     1000000, 65536,   255,     256};
    if (pick % 4 == 3) return integer ? double(int8_t(extra)) : double(int8_t(extra)) / 8.0;
    return integer ? ints[extra % std::size(ints)] : floats[extra % std::size(floats)];
}

Json Value(const Level& level, const Site& site, const Json& old, uint8_t pick, uint8_t extra,
           std::vector<size_t>& wanted) {
    const auto vector = [&](size_t n) {
        Json v = old.is_array() && old.size() == n ? old : Json::array();
        if (v.size() != n) v = Json(std::vector<double>(n, 0.0));
        v[extra % n] = Number(pick, uint8_t(extra / n), false);
        if (pick & 8) v[(extra + 1) % n] = Number(pick, uint8_t(extra * 7), false);
        return v;
    };
    if (pick % 16 == 15) return nullptr;
    switch (site.info->hint.kind) {
        case Kind::Bool:
            return old.is_boolean() ? Json(!old.get<bool>()) : Json(bool(extra & 1));
        case Kind::Int:
            return Number(pick, extra, true);
        case Kind::Float:
            return Number(pick, extra, false);
        case Kind::Enum:
            return int(extra % (site.info->hint.names.size() + 2)) - 1;
        case Kind::String:
            return pick & 1 ? std::string(size_t(extra) * 4, 'x') : std::string();
        case Kind::Vec2:
            return vector(2);
        case Kind::Vec3:
        case Kind::Rotation:
            return vector(3);
        case Kind::Color:
            return vector(4);
        case Kind::Curve:
            return Json::array({Json::array({0.0, Number(pick, extra, false)}), Json::array({1.0, 0.0})});
        case Kind::LayerMask:
            return pick & 1 ? Json::array() : Json::array({"Default"});
        case Kind::Ref: {
            static const char* odd[] = {".", "..", "/"};
            if (pick & 1) return Json{{"ref", odd[extra % std::size(odd)]}};
            const Path& to = level.paths[(size_t(extra) * 131 + pick) % level.paths.size()];
            wanted.push_back(to.root);
            return Json{{"ref", to.text}};
        }
        default:
            // Lists and records: emptied, or their first element repeated.
            if (old.is_array() && !old.empty() && (pick & 1)) {
                Json grown = old;
                for (int i = 0; i < extra % 8; ++i) grown.push_back(old[0]);
                return grown;
            }
            return old.is_object() ? Json::object() : Json::array();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Level& level = Default();
    // After a mode byte, four bytes a change: the field (two bytes), how, and which value.
    const size_t changes = size < 1 ? 0 : std::min<size_t>((size - 1) / 4, 8);
    if (changes == 0) return 0;
    std::vector<size_t> wanted;
    std::vector<Json> values;
    for (size_t i = 0; i < changes; ++i) {
        const uint8_t* c = data + 1 + i * 4;
        const Site& site = level.sites[(size_t(c[0]) << 8 | c[1]) % level.sites.size()];
        wanted.push_back(site.root);
        const Json old = level.roots[site.root].object[site.component].value(site.field, Json());
        values.push_back(Value(level, site, old, c[2], c[3], wanted));
    }
    std::vector<size_t> index;
    Json part = Part(level, wanted, index);
    for (size_t i = 0; i < changes; ++i) {
        const uint8_t* c = data + 1 + i * 4;
        const Site& site = level.sites[(size_t(c[0]) << 8 | c[1]) % level.sites.size()];
        const char* list = level.roots[site.root].isTemplate ? "templates" : "scene";
        part[list][index[site.root]][site.component][site.field] = std::move(values[i]);
    }
    const std::string text = part.dump();
    if (data[0] % 8 == 0)
        fuzz::Play(text, 1 + data[0] / 8 % 16);
    else
        fuzz::Check(text);
    return 0;
}
