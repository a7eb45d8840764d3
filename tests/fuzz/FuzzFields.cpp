// Fuzz target: the default level with a few component fields changed to values their described
// type makes dangerous (a number at float range's edge or past the world limit, an int at its
// extremes, an index below zero, a reference to another object or to none). The input picks
// which fields and which values, and its hash how the change is tried: most often the changed
// objects are loaded alone, sometimes with all they refer to, and now and then that is played for
// a few frames. So the next field that overflows is found here, not by hand.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzRun.h"
#include "LevelParts.h"

namespace {
using fuzz::Json;
using fuzz::Level;
using fuzz::Path;
using fuzz::Site;
using Kind = engine::FieldHint::Kind;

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

/// A reference dropped: an object loaded on its own has nothing to point at.
void DropReferences(Json& j) {
    if (j.is_object() && j.contains("ref")) {
        j = nullptr;
        return;
    }
    if (j.is_structured())
        for (Json& e : j) DropReferences(e);
}

/// An object that holds a changed component as it is loaded on its own: without children or
/// references, with the assets it names (and those they name). Made once an object: copying a root
/// of the track to drop its children, and finding what it names, was a third of an input.
struct Holder {
    Json object;
    Json assets;
};

/// A site's holder, and its component's place among the holder's components.
struct Placed {
    Holder* holder;
    size_t component;
};

const Placed& PlaceOf(const Level& level, const Site& site) {
    static std::map<std::pair<size_t, std::string>, Holder> made;
    static std::vector<std::optional<Placed>> placed(level.sites.size());
    std::optional<Placed>& p = placed[size_t(&site - level.sites.data())];
    if (p) return *p;
    const Json::json_pointer at = site.component.parent_pointer().parent_pointer();
    auto [it, fresh] = made.try_emplace({site.root, at.to_string()});
    if (fresh) {
        Holder& h = it->second;
        h.object = Json::object();
        for (const auto& [key, value] : level.roots[site.root].object[at].items())
            if (key != "children") h.object[key] = value;
        DropReferences(h.object);
        std::vector<std::string> names;
        fuzz::AssetsNamed(level, h.object, names);
        Json part;
        fuzz::AddAssets(level, part, std::move(names));
        h.assets = std::move(part["assets"]);
    }
    p = Placed{&it->second, std::stoul(site.component.back())};
    return *p;
}

/// Checks the objects holding the changed components, each on its own at the top of the scene,
/// without children or references: their fields are read and checked as in the whole level, in a
/// level of a kilobyte or two. The holders and their assets are moved into the level and back,
/// and each changed field is put back as it was: copying them was most of what an input built.
void CheckAlone(const Level& level, const std::vector<const Site*>& sites, std::vector<Json>& values) {
    static Json part = [&] {
        Json p = level.header;
        p["scene"] = Json::array();
        p["assets"] = Json::object();
        return p;
    }();
    Json& scene = part["scene"];
    Json& assets = part["assets"];
    std::vector<Holder*> holders;  // of each object in `scene`
    struct Lent {
        Holder* from;
        std::string category, name;
    };
    std::vector<Lent> lent;
    struct Changed {
        size_t object, component;
        const std::string* field;
        std::optional<Json> old;  // none: the field was not set
    };
    std::vector<Changed> changed;
    for (size_t i = 0; i < sites.size(); ++i) {
        const Placed& placed = PlaceOf(level, *sites[i]);
        auto at = std::find(holders.begin(), holders.end(), placed.holder);
        if (at == holders.end()) {
            scene.push_back(std::move(placed.holder->object));
            for (auto& [category, named] : placed.holder->assets.items())
                for (auto& [name, def] : named.items()) {
                    Json& into = assets[category];
                    if (into.contains(name)) continue;
                    into[name] = std::move(def);
                    lent.push_back({placed.holder, category, name});
                }
            holders.push_back(placed.holder);
            at = holders.end() - 1;
        }
        const size_t object = size_t(at - holders.begin());
        Json& component = scene[object]["components"][placed.component];
        const std::string& field = sites[i]->field;
        auto old = component.find(field);
        if (old != component.end()) {
            changed.push_back({object, placed.component, &field, std::move(*old)});
            *old = std::move(values[i]);
        } else {
            changed.push_back({object, placed.component, &field, std::nullopt});
            component[field] = std::move(values[i]);
        }
    }
    fuzz::Check(part);
    // Back as they were, the last change first: a field changed twice gets its first value back.
    for (auto c = changed.rbegin(); c != changed.rend(); ++c) {
        Json& component = scene[c->object]["components"][c->component];
        if (c->old)
            component[*c->field] = std::move(*c->old);
        else
            component.erase(*c->field);
    }
    for (size_t k = 0; k < holders.size(); ++k) holders[k]->object = std::move(scene[k]);
    for (Lent& l : lent) l.from->assets[l.category][l.name] = std::move(assets[l.category][l.name]);
    scene.clear();
    assets.clear();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Level& level = fuzz::Default();
    // After a byte for the frames played, four bytes a change: the field (two bytes), how, and
    // which value.
    const size_t changes = size < 1 ? 0 : std::min<size_t>((size - 1) / 4, 8);
    if (changes == 0) return 0;
    std::vector<size_t> wanted;
    std::vector<const Site*> sites;
    std::vector<Json> values;
    for (size_t i = 0; i < changes; ++i) {
        const uint8_t* c = data + 1 + i * 4;
        const Site& site = level.sites[(size_t(c[0]) << 8 | c[1]) % level.sites.size()];
        sites.push_back(&site);
        wanted.push_back(site.root);
        static const Json none;
        const Json& component = level.roots[site.root].object[site.component];
        const auto old = component.find(site.field);
        values.push_back(Value(level, site, old != component.end() ? *old : none, c[2], c[3], wanted));
    }
    // Most inputs load the changed objects alone (a few tenths of a millisecond); one in 256 loads
    // them with all they refer to, and one in 256 plays that for a few frames (15 and 30 ms, most
    // of it loading what a change refers to, often most of the level): a million inputs still try
    // each of those kinds some four thousand times. Told by a hash of the whole input, not by a
    // byte of it: a mutation keeps most bytes, and the corpus would fill with the slow kinds.
    const uint64_t mode = fuzz::Hash(std::string_view(reinterpret_cast<const char*>(data), size)) % 256;
    if (mode > 1) {
        CheckAlone(level, sites, values);
        return 0;
    }
    std::vector<size_t> index;
    Json part = fuzz::Part(level, wanted, index);
    for (size_t i = 0; i < changes; ++i) {
        const char* list = level.roots[sites[i]->root].isTemplate ? "templates" : "scene";
        part[list][index[sites[i]->root]][sites[i]->component][sites[i]->field] = std::move(values[i]);
    }
    if (mode == 0)
        fuzz::Play(part.dump(), 1 + data[0] % 8);
    else
        fuzz::Check(part);
    return 0;
}
