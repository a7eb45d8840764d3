// How each field type is read from a level file, written to the state dump and copied into
// a clone. Other modules add their own types (assets) by specialising FieldTraits.
#pragma once

#include <array>
#include <cfloat>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Curve.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/reflect/ReadContext.h"
#include "engine/scene/ComponentType.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace engine {

using Json = nlohmann::ordered_json;

/// Names of an enum's values 0..N-1, in order: specialise with `static constexpr std::array names`.
/// Files and dumps hold the name; a value's number (its place in the list) is read too.
template <class E>
struct EnumNames;

template <class V, class Enable = void>
struct FieldTraits;

template <>
struct FieldTraits<bool> {
    static void Read(bool& v, const Json& j, ReadContext& c) {
        if (!j.is_boolean()) c.Fail("true or false", j);
        v = j.get<bool>();
    }
    static Json Write(const bool& v) { return v; }
};

template <>
struct FieldTraits<int> {
    static void Read(int& v, const Json& j, ReadContext& c) {
        // Through double, range-checked first: converting an out-of-range value is undefined.
        if (j.is_number()) {
            const double d = j.get<double>();
            if (d >= -2147483648.0 && d <= 2147483647.0 && d == double(int(d))) {
                v = int(d);
                return;
            }
        }
        c.Fail("an integer", j);
    }
    static Json Write(const int& v) { return v; }
};

namespace detail {
/// A number a float holds: beyond its range it would silently become infinity.
inline bool IsFiniteFloat(const Json& j) { return j.is_number() && std::abs(j.get<double>()) <= double(FLT_MAX); }
/// A number within the level's world limit (finite numbers past it are refused by the caller).
inline bool WithinWorld(const Json& j, const ReadContext& c) {
    return std::abs(j.get<double>()) <= double(c.worldLimit());
}
std::string WorldLimitText(const ReadContext& c);
}  // namespace detail

template <>
struct FieldTraits<float> {
    static void Read(float& v, const Json& j, ReadContext& c) {
        if (!j.is_number()) c.Fail("a number", j);
        if (!detail::IsFiniteFloat(j)) c.Fail("a finite number", j);
        if (!detail::WithinWorld(j, c)) c.Fail("a number " + detail::WorldLimitText(c), j);
        v = j.get<float>();
    }
    static Json Write(const float& v) { return v; }
};

template <>
struct FieldTraits<std::string> {
    static void Read(std::string& v, const Json& j, ReadContext& c) {
        if (!j.is_string()) c.Fail("a string", j);
        v = j.get<std::string>();
    }
    static Json Write(const std::string& v) { return v; }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Read(E& v, const Json& j, ReadContext& c) {
        const auto& names = EnumNames<E>::names;
        if (j.is_string()) {
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == j.get<std::string>()) {
                    v = E(i);
                    return;
                }
        }
        // A value's place in the list, as files written before names were used hold it.
        if (j.is_number_integer() && j.get<int64_t>() >= 0 && j.get<int64_t>() < int64_t(names.size())) {
            v = E(j.get<int64_t>());
            return;
        }
        std::string expected = "one of";
        for (size_t i = 0; i < names.size(); ++i) expected += (i ? ", \"" : " \"") + std::string(names[i]) + "\"";
        c.Fail(expected, j);
    }
    static Json Write(const E& v) {
        const auto& names = EnumNames<E>::names;
        const size_t i = size_t(v);
        return i < names.size() ? Json(std::string(names[i])) : Json(int(i));
    }
};

namespace detail {
template <int N>
void ReadFloats(float* out, const Json& j, ReadContext& c, const char* expected) {
    if (!j.is_array() || j.size() != size_t(N)) c.Fail(expected, j);
    for (int i = 0; i < N; ++i) {
        if (!j[size_t(i)].is_number()) c.Fail(expected, j);
        if (!IsFiniteFloat(j[size_t(i)])) c.Fail(std::string(expected) + " of finite numbers", j);
        if (!WithinWorld(j[size_t(i)], c)) c.Fail(std::string(expected) + " " + WorldLimitText(c), j);
        out[i] = j[size_t(i)].get<float>();
    }
}
}  // namespace detail

template <>
struct FieldTraits<Vec2> {
    static void Read(Vec2& v, const Json& j, ReadContext& c) { detail::ReadFloats<2>(&v.x, j, c, "[x, y]"); }
    static Json Write(const Vec2& v) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldTraits<Vec3> {
    static void Read(Vec3& v, const Json& j, ReadContext& c) { detail::ReadFloats<3>(&v.x, j, c, "[x, y, z]"); }
    static Json Write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};
/// Colours: [r, g, b, a] in 0..1 (a may be left out).
template <>
struct FieldTraits<Vec4> {
    static void Read(Vec4& v, const Json& j, ReadContext& c) {
        if (j.is_array() && j.size() == 3) {
            detail::ReadFloats<3>(&v.x, j, c, "[r, g, b, a]");
            v.w = 1.0f;
            return;
        }
        detail::ReadFloats<4>(&v.x, j, c, "[r, g, b, a]");
    }
    static Json Write(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};
/// Rotations: Euler degrees in files and dumps.
template <>
struct FieldTraits<Quat> {
    static void Read(Quat& v, const Json& j, ReadContext& c) {
        Vec3 e;
        detail::ReadFloats<3>(&e.x, j, c, "Euler degrees [x, y, z]");
        v = FromEuler(e);
    }
    static Json Write(const Quat& v) { return FieldTraits<Vec3>::Write(ToEuler(v)); }
};

/// A curve: a name from the level's curves, or an inline list of [time, value, inTangent, outTangent].
template <>
struct FieldTraits<Curve> {
    static void Read(Curve& v, const Json& j, ReadContext& c);
    static Json Write(const Curve& v);
};

/// A layer mask: a list of layer names.
template <>
struct FieldTraits<LayerMask> {
    static void Read(LayerMask& v, const Json& j, ReadContext& c);
    static Json Write(const LayerMask& v);
};

/// References: {"ref": "path"} or null; a component reference names the object that holds it.
template <class T>
struct FieldTraits<Ref<T>> {
    static void Read(Ref<T>& v, const Json& j, ReadContext& c) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_object() || j.size() != 1 || !j.contains("ref") || !j["ref"].is_string())
            c.Fail("a reference {\"ref\": \"path\"} or null", j);
        Ref<T>* target = &v;
        c.RequestObject(j["ref"].get<std::string>(), [target](SceneObject& o) -> std::string {
            if constexpr (std::is_same_v<T, SceneObject>) {
                *target = &o;
            } else {
                T* found = o.GetComponent<T>();
                if (!found) {
                    const ComponentType* type = ComponentTypes::Find(typeid(T));
                    return std::string("an object with a ") + (type ? std::string(type->Name()) : "matching") +
                           " component";
                }
                *target = found;
            }
            return {};
        });
    }
    /// {"ref": path, "id": the object's id}: clones share paths, the id tells them apart.
    static Json Write(const Ref<T>& v) {
        const T* t = v.Get();
        if (!t) return nullptr;
        const SceneObject* o;
        if constexpr (std::is_same_v<T, SceneObject>)
            o = t;
        else
            o = &t->gameObject();
        Json out = Json::object();
        out["ref"] = o->Path();
        out["id"] = o->id();
        return out;
    }
    static void Copy(Ref<T>& dst, const Ref<T>& src, const CloneMap& map) {
        T* t = src.Get();
        dst = t ? static_cast<T*>(map.Map(t)) : nullptr;
    }
};

template <class V>
struct FieldTraits<std::vector<V>> {
    static void Read(std::vector<V>& v, const Json& j, ReadContext& c) {
        if (!j.is_array()) c.Fail("a list", j);
        // Refs inside point at the elements: size the list once, never grow it afterwards.
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            ReadContext::Step step(c, i);
            FieldTraits<V>::Read(v[i], j[i], c);
        }
    }
    static Json Write(const std::vector<V>& v) {
        Json out = Json::array();
        for (const V& e : v) out.push_back(FieldTraits<V>::Write(e));
        return out;
    }
    static void Copy(std::vector<V>& dst, const std::vector<V>& src, const CloneMap& map);
};

template <class V, size_t N>
struct FieldTraits<std::array<V, N>> {
    static void Read(std::array<V, N>& v, const Json& j, ReadContext& c) {
        if (!j.is_array() || j.size() != N) c.Fail("a list of " + std::to_string(N), j);
        for (size_t i = 0; i < N; ++i) {
            ReadContext::Step step(c, i);
            FieldTraits<V>::Read(v[i], j[i], c);
        }
    }
    static Json Write(const std::array<V, N>& v) {
        Json out = Json::array();
        for (const V& e : v) out.push_back(FieldTraits<V>::Write(e));
        return out;
    }
    static void Copy(std::array<V, N>& dst, const std::array<V, N>& src, const CloneMap& map);
};

/// Copies a field into a clone: plain assignment unless the type remaps references.
template <class V>
void CopyField(V& dst, const V& src, const CloneMap& map) {
    if constexpr (requires { FieldTraits<V>::Copy(dst, src, map); })
        FieldTraits<V>::Copy(dst, src, map);
    else
        dst = src;
}

template <class V>
void FieldTraits<std::vector<V>>::Copy(std::vector<V>& dst, const std::vector<V>& src, const CloneMap& map) {
    dst.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) CopyField(dst[i], src[i], map);
}

template <class V, size_t N>
void FieldTraits<std::array<V, N>>::Copy(std::array<V, N>& dst, const std::array<V, N>& src, const CloneMap& map) {
    for (size_t i = 0; i < N; ++i) CopyField(dst[i], src[i], map);
}

}  // namespace engine
