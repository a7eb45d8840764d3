/*
 * Converts curves and layer masks between level JSON and their in-memory values, and words the
 * world-limit part of number errors. Both readers wrap each list element in a ReadContext::Step
 * and rely on Fail not returning, since the code after a check uses the value it tested. A curve
 * read by name is written back as its keys, not its name.
 */
#include "engine/reflect/FieldTraits.h"

#include <cstdio>

namespace engine {

std::string detail::WorldLimitText(const ReadContext& c) {
    char limit[48];
    const double l = double(c.worldLimit());
    // Whole limits print in full, since %g would turn 2500000 into 2.5e+06; the 1e15 cap keeps the
    // digits well inside the buffer.
    std::snprintf(limit, sizeof limit, l == std::floor(l) && l < 1e15 ? "%.0f" : "%g", l);
    return std::string("within the world limit of ") + limit + " (settings worldLimit)";
}

void FieldTraits<Curve>::Read(Curve& v, const Json& j, ReadContext& c) {
    if (j.is_string()) {
        const Curve* named = c.FindCurve(j.get<std::string>());
        if (!named) c.Fail("the name of a curve in /assets/curves", j);
        v = *named;
        return;
    }
    if (!j.is_array()) c.Fail("a curve name or a list of keys [time, value, inTangent, outTangent]", j);
    std::vector<CurveKey> keys;
    for (size_t i = 0; i < j.size(); ++i) {
        ReadContext::Step step(c, i);
        const Json& k = j[i];
        if (!k.is_array() || (k.size() != 2 && k.size() != 4)) c.Fail("a key [time, value, inTangent, outTangent]", k);
        for (const Json& n : k)
            if (!detail::IsFiniteFloat(n)) c.Fail("a key [time, value, inTangent, outTangent] of finite numbers", k);
        // A two-number key such as [0, 1] keeps both tangents at zero.
        CurveKey key{k[0].get<float>(), k[1].get<float>(), 0.0f, 0.0f};
        if (k.size() == 4) {
            key.inTangent = k[2].get<float>();
            key.outTangent = k[3].get<float>();
        }
        keys.push_back(key);
    }
    v = Curve(std::move(keys));
}

Json FieldTraits<Curve>::Write(const Curve& v) {
    Json out = Json::array();
    for (const CurveKey& k : v.keys()) out.push_back(Json::array({k.time, k.value, k.inTangent, k.outTangent}));
    return out;
}

void FieldTraits<LayerMask>::Read(LayerMask& v, const Json& j, ReadContext& c) {
    if (!j.is_array()) c.Fail("a list of layer names", j);
    v.bits = 0;
    for (size_t i = 0; i < j.size(); ++i) {
        ReadContext::Step step(c, i);
        const int layer = j[i].is_string() ? Layers::NameToLayer(j[i].get<std::string>()) : -1;
        if (layer < 0) c.Fail("a layer name from /layers", j[i]);
        // Bits accumulate, so layers 0 and 3 give 1 | 8 = 9; a repeated name changes nothing and
        // an empty list leaves 0.
        v.bits |= 1u << layer;
    }
}

Json FieldTraits<LayerMask>::Write(const LayerMask& v) {
    Json out = Json::array();
    for (int i = 0; i < Layers::kCount; ++i)
        if (v.Contains(i)) {
            const std::string& name = Layers::LayerToName(i);
            // A layer without a name is written as its index, so its bit still shows.
            out.push_back(name.empty() ? Json(i) : Json(name));
        }
    return out;
}

}  // namespace engine
