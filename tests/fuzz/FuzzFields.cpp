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
#include <string>
#include <string_view>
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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Level& level = fuzz::Default();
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
    Json part = fuzz::Part(level, wanted, index);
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
