// Each component type describes its designer fields, working fields and callable operations
// once; the level loader, cloning, the state dump and the inspector all read that description.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/reflect/FieldTraits.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentType.h"

namespace engine {

/// What an editor needs to pick a widget for a field; the value itself always travels in the
/// level file's JSON form (Write / read), so an editor needs nothing else.
struct FieldHint {
    enum class Kind { Other, Bool, Int, Float, String, Enum, Vec2, Vec3, Color, Rotation, Curve, LayerMask, Ref };
    Kind kind = Kind::Other;
    /// Enum: the values' names, in order.
    std::vector<std::string_view> names;
    /// Ref: whether an object can be the target (it holds the referenced component type).
    std::function<bool(const SceneObject&)> accepts;
};

namespace detail {
template <class V>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

template <class V>
FieldHint HintFor() {
    FieldHint h;
    using K = FieldHint::Kind;
    if constexpr (std::is_same_v<V, bool>) {
        h.kind = K::Bool;
    } else if constexpr (std::is_same_v<V, int>) {
        h.kind = K::Int;
    } else if constexpr (std::is_same_v<V, float>) {
        h.kind = K::Float;
    } else if constexpr (std::is_same_v<V, std::string>) {
        h.kind = K::String;
    } else if constexpr (std::is_enum_v<V>) {
        h.kind = K::Enum;
        for (const auto& n : EnumNames<V>::names) h.names.emplace_back(n);
    } else if constexpr (std::is_same_v<V, Vec2>) {
        h.kind = K::Vec2;
    } else if constexpr (std::is_same_v<V, Vec3>) {
        h.kind = K::Vec3;
    } else if constexpr (std::is_same_v<V, Vec4>) {
        h.kind = K::Color;
    } else if constexpr (std::is_same_v<V, Quat>) {
        h.kind = K::Rotation;
    } else if constexpr (std::is_same_v<V, Curve>) {
        h.kind = K::Curve;
    } else if constexpr (std::is_same_v<V, LayerMask>) {
        h.kind = K::LayerMask;
    } else if constexpr (IsRef<V>::value) {
        using T = typename IsRef<V>::Target;
        h.kind = K::Ref;
        if constexpr (std::is_same_v<T, SceneObject> || std::is_same_v<T, Transform>)
            h.accepts = [](const SceneObject&) { return true; };
        else
            h.accepts = [](const SceneObject& o) { return o.GetComponent<T>() != nullptr; };
    }
    return h;
}
}  // namespace detail

/// Bounds of a number field (an int or a float) that a level may give, both included: counts
/// that drive loops or sums are bounded where they are read, not where they overflow.
struct FieldRange {
    double min = -HUGE_VAL;
    double max = HUGE_VAL;
    /// "an integer from 0 to 10000", "a number of at most 10000".
    std::string Text(bool integer) const;
};

struct FieldInfo {
    std::string name;
    FieldHint hint;
    /// Set for number fields described with bounds; null for every other field.
    std::optional<FieldRange> range;
    /// A working field: dumped, never read from a file, reset in a clone.
    bool isState = false;
    std::function<void(Component&, const Json&, ReadContext&)> read;
    std::function<Json(const Component&)> write;
    std::function<void(Component&, const Component&, const CloneMap&)> copy;
};

struct OperationInfo {
    std::string name;
    /// Calls the operation; `argument` is null for operations without a parameter.
    std::function<void(Component&, const Json& argument)> invoke;
    bool takesArgument = false;
};

/// The reflect module's view of a registered component type.
class DescribedType : public ComponentType {
public:
    std::string_view Name() const override { return name_; }
    void CopyFields(Component& dst, const Component& src, const CloneMap& map) const override;

    const std::vector<FieldInfo>& fields() const { return fields_; }
    const std::vector<OperationInfo>& operations() const { return operations_; }
    const FieldInfo* FindField(std::string_view name) const;
    const OperationInfo* FindOperation(std::string_view name) const;

    /// Sets the designer fields named in `json` (an object; "type" is skipped).
    /// Unknown names and working fields are errors.
    void ReadFields(Component& c, const Json& json, ReadContext& ctx) const;
    /// {"type": name, every field and state}.
    Json Dump(const Component& c) const;

protected:
    explicit DescribedType(std::string name) : name_(std::move(name)) {}

    std::string name_;
    std::vector<FieldInfo> fields_;
    std::vector<OperationInfo> operations_;

    template <class T>
    friend class Description;
};

template <class T>
class Description {
public:
    explicit Description(DescribedType& type) : type_(type) {}

    template <class V>
    void Field(const char* name, V T::*member) {
        Add(name, member, false);
    }
    /// A number field whose values a level must keep within `range`.
    template <class V>
    requires std::is_same_v<V, int> || std::is_same_v<V, float>
    void Field(const char* name, V T::*member, FieldRange range) {
        Add(name, member, false);
        FieldInfo& f = type_.fields_.back();
        f.range = range;
        f.read = [member, range](Component& c, const Json& j, ReadContext& ctx) {
            if (j.is_number() && !(j.get<double>() >= range.min && j.get<double>() <= range.max))
                ctx.Fail(range.Text(std::is_same_v<V, int>), j);
            FieldTraits<V>::Read(static_cast<T&>(c).*member, j, ctx);
        };
    }
    template <class V>
    void State(const char* name, V T::*member) {
        Add(name, member, true);
    }
    void Operation(const char* name, void (T::*fn)()) {
        type_.operations_.push_back({name, [fn](Component& c, const Json&) { (static_cast<T&>(c).*fn)(); }, false});
    }
    template <class A>
    void Operation(const char* name, void (T::*fn)(A)) {
        using Arg = std::decay_t<A>;
        type_.operations_.push_back({name,
                                     [fn](Component& c, const Json& arg) {
                                         Arg value{};
                                         if (!arg.is_null()) value = arg.get<Arg>();
                                         (static_cast<T&>(c).*fn)(value);
                                     },
                                     true});
    }

private:
    template <class V>
    void Add(const char* name, V T::*member, bool isState) {
        FieldInfo f;
        f.name = name;
        f.hint = detail::HintFor<V>();
        f.isState = isState;
        f.read = [member](Component& c, const Json& j, ReadContext& ctx) {
            FieldTraits<V>::Read(static_cast<T&>(c).*member, j, ctx);
        };
        f.write = [member](const Component& c) { return FieldTraits<V>::Write(static_cast<const T&>(c).*member); };
        if (!isState) {
            f.copy = [member](Component& dst, const Component& src, const CloneMap& map) {
                CopyField(static_cast<T&>(dst).*member, static_cast<const T&>(src).*member, map);
            };
        }
        type_.fields_.push_back(std::move(f));
    }

    DescribedType& type_;
};

namespace detail {
template <class T>
class TypedDescription final : public DescribedType {
public:
    explicit TypedDescription(std::string name) : DescribedType(std::move(name)) {
        if constexpr (requires(Description<T> & d) { T::Describe(d); }) {
            Description<T> d(*this);
            T::Describe(d);
        }
    }
    std::unique_ptr<Component> Create() const override { return MakeComponent<T>(); }
};
}  // namespace detail

/// Registers T under `name` (once; later calls return the same type).
template <class T>
const DescribedType& RegisterComponent(const char* name) {
    static detail::TypedDescription<T> type(name);
    if (!ComponentTypes::Find(typeid(T))) ComponentTypes::Add(typeid(T), &type);
    return type;
}

/// The described type of a component, or null.
const DescribedType* DescriptionOf(const Component& c);
/// Finds a described operation on any component of `object` and calls it; false if none has it.
/// An argument of the wrong type is logged as an error and the call skipped.
bool InvokeOperation(SceneObject& object, std::string_view operation, const Json& argument = nullptr);
/// For level checks of event and button bindings: "" when some component of `object` offers
/// `operation` taking an argument exactly when `hasArgument`, else what was expected (naming
/// the missing thing as `missing`).
std::string CheckOperation(const SceneObject& object, const std::string& operation, bool hasArgument,
                           std::string_view missing);

}  // namespace engine
