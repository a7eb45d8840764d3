/*
 * Gives components a described form: fields that can be read from JSON, dumped and copied by name,
 * and operations that can be called by name. DescribedType looks names up in its own tables and
 * leaves the work to the functions stored in each entry. InvokeOperation goes from a scene object
 * through its components to the first one whose type has the operation, and keeps a process-wide
 * stack of running calls to stop endless recursion. CheckOperation makes the same lookup without
 * running anything.
 */
#include "engine/reflect/Description.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"

namespace engine {

std::string FieldRange::Text(bool integer) const {
    const auto shown = [](double v) {
        char text[48];
        // Whole numbers below 1e15 are written out in full, as %g would turn 1000000 into 1e+06.
        std::snprintf(text, sizeof text, v == std::floor(v) && std::abs(v) < 1e15 ? "%.0f" : "%g", v);
        return std::string(text);
    };
    const std::string kind = integer ? "an integer" : "a number";
    // An infinite bound means that side is open, so only the other one is named.
    if (min == -HUGE_VAL) return kind + " of at most " + shown(max);
    if (max == HUGE_VAL) return kind + " of at least " + shown(min);
    return kind + " from " + shown(min) + " to " + shown(max);
}

void DescribedType::CopyFields(Component& dst, const Component& src, const CloneMap& map) const {
    // A field without a copy function is left as it is in dst.
    for (const FieldInfo& f : fields_)
        if (f.copy) f.copy(dst, src, map);
}

const FieldInfo* DescribedType::FindField(std::string_view name) const {
    for (const FieldInfo& f : fields_)
        if (f.name == name) return &f;
    return nullptr;
}

const OperationInfo* DescribedType::FindOperation(std::string_view name) const {
    for (const OperationInfo& o : operations_)
        if (o.name == name) return &o;
    return nullptr;
}

void DescribedType::ReadFields(Component& c, const Json& json, ReadContext& ctx) const {
    // Goes by the keys present in the JSON, so a field it doesn't mention keeps its value.
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.key() == "type" || it.key() == "enabled") continue;
        ReadContext::Step step(ctx, it.key());
        const FieldInfo* f = FindField(it.key());
        // FailWith must not return here, since f is used right after.
        if (!f) ctx.FailWith("unknown field " + Quoted(it.key()) + " of " + name_);
        if (f->isState) ctx.FailWith(Quoted(it.key()) + " of " + name_ + " is a working field and cannot be set");
        f->read(c, it.value(), ctx);
    }
}

Json DescribedType::Dump(const Component& c) const {
    Json out = Json::object();
    out["type"] = name_;
    if (!c.enabled()) out["enabled"] = false;
    // Working fields are dumped too, although ReadFields refuses them.
    for (const FieldInfo& f : fields_) out[f.name] = f.write(c);
    return out;
}

// Null when the component's type is not a DescribedType, so callers check before use.
const DescribedType* DescriptionOf(const Component& c) { return dynamic_cast<const DescribedType*>(c.Type()); }

namespace {
// Operations in progress, innermost last. Buttons and animation events call operations that may
// call operations again; one that reaches itself on the same component would recurse without
// end (a button whose onClick is its own Click, an event that replays its own state).
struct Running {
    const Component* component;
    const OperationInfo* operation;
};
constexpr int kMaxNesting = 32;
Running running_[kMaxNesting];
int nesting_ = 0;

// Keeps one entry on the stack for the length of a scope, so it is popped even when the operation
// throws. It does not check for room: nesting_ must be below kMaxNesting beforehand.
struct Nest {
    Nest(const Component& c, const OperationInfo& op) { running_[nesting_++] = {&c, &op}; }
    ~Nest() { --nesting_; }
};
}  // namespace

// True means that a component has the operation, even if the call was refused or its argument was
// bad; both are only logged. False means that none has it.
bool InvokeOperation(SceneObject& object, std::string_view operation, const Json& argument) {
    for (const auto& c : object.components()) {
        const DescribedType* type = DescriptionOf(*c);
        if (!type) continue;
        if (const OperationInfo* op = type->FindOperation(operation)) {
            bool reentered = false;
            // Both component and operation must match: the same operation may still run on another
            // component.
            for (int i = 0; i < nesting_; ++i)
                reentered |= running_[i].component == c.get() && running_[i].operation == op;
            // With 32 calls running, slots 0 to 31 are taken and the next call is refused.
            if (reentered || nesting_ == kMaxNesting) {
                Log::Error("operation " + std::string(operation) + " on '" + object.name() + "' refused: " +
                           (reentered
                                ? "it would call itself again while it runs"
                                : "operations call each other more than " + std::to_string(kMaxNesting) + " deep"));
                return true;
            }
            Nest nest(*c, *op);
            try {
                op->invoke(*c, argument);
            } catch (const Json::exception& e) {
                // Only JSON errors end here; anything else an operation throws goes on to the
                // caller.
                Log::Error("operation " + std::string(operation) + " on '" + object.name() + "': bad argument " +
                           Describe(argument) + ": " + e.what());
            }
            return true;
        }
    }
    return false;
}

// Empty when the call fits, otherwise a phrase saying what was expected, or the caller's `missing`
// when no component has the operation. The first component that has it decides, as in
// InvokeOperation.
std::string CheckOperation(const SceneObject& object, const std::string& operation, bool hasArgument,
                           std::string_view missing) {
    for (const auto& c : object.components()) {
        const DescribedType* type = DescriptionOf(*c);
        const OperationInfo* op = type ? type->FindOperation(operation) : nullptr;
        if (!op) continue;
        if (op->takesArgument && !hasArgument)
            return "an \"argument\" for the operation \"" + operation + "\", which takes one";
        if (!op->takesArgument && hasArgument)
            return "no \"argument\" for the operation \"" + operation + "\", which takes none";
        return {};
    }
    return std::string(missing);
}

}  // namespace engine
