/*
 * Reads, checks and calls the operation bindings that level files attach to buttons and events.
 * Reading fills an OperationCall and requests its target object from the ReadContext with a
 * callback, which checks that the object offers the operation. At run time Button::Click and
 * Event::Raise both go through OperationCall::Invoke, which turns failures into log lines. The
 * callbacks keep a raw pointer to the OperationCall being filled, so it must stay at its address
 * until they have run.
 */
#include "engine/ui/Button.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UI.h"

namespace engine {
namespace {
std::string NeedsOperation(const std::string& operation) {
    return "an object with a component that has the operation \"" + operation + "\"";
}

/// An event's raiser passes its value to an operation that takes one, so either form binds.
std::string CheckBinding(const SceneObject& o, const std::string& operation, bool hasArgument, bool raiserGivesValue) {
    // The binding is checked as written first. Only if that fails, the binding has no argument and
    // the raiser supplies a value is it checked again as though it had one. When both fail, the
    // first message is returned.
    std::string problem = CheckOperation(o, operation, hasArgument, NeedsOperation(operation));
    if (!problem.empty() && raiserGivesValue && !hasArgument &&
        CheckOperation(o, operation, true, NeedsOperation(operation)).empty())
        return {};
    return problem;
}
}  // namespace

// Passing its own argument as the fallback means a null argument stays null, so an operation
// without a parameter gets none.
bool OperationCall::Invoke(SceneObject& self) const { return Invoke(self, argument); }

bool OperationCall::Invoke(SceneObject& self, const Json& fallback) const {
    // A dead Ref tests false like an empty one; only an empty target means the holder's object,
    // a destroyed one must not pass the call to whatever the holder itself happens to offer.
    const bool ownObject = target == Ref<SceneObject>();
    SceneObject* on = ownObject ? &self : target.Get();
    // The holder's own object is tested here too, so a destroyed holder logs and returns false.
    if (!on || on->IsDestroyed()) {
        Log::Error("'" + self.name() + "': the target of \"" + operation + "\" is gone");
        return false;
    }
    try {
        // The binding's own argument wins over the fallback. A false result means no component
        // took the call, and control drops to the log line below.
        if (InvokeOperation(*on, operation, argument.is_null() ? fallback : argument)) return true;
        Log::Error("'" + self.name() + "': no component of '" + on->name() + "' has the operation \"" + operation +
                   "\"");
    } catch (const std::exception& e) {
        // A wrongly typed argument must not unwind the frame loop.
        Log::Error("'" + self.name() + "': \"" + operation + "\" failed: " + e.what());
    }
    return false;
}

void FieldTraits<OperationCall>::Read(OperationCall& v, const Json& j, ReadContext& c) {
    ReadOperationCall(v, j, c, false);
}

void ReadOperationCall(OperationCall& v, const Json& j, ReadContext& c, bool raiserGivesValue) {
    if (!j.is_object()) c.Fail("an operation call {\"target\": {\"ref\": ...}, \"operation\": \"Name\"}", j);
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "target" && it.key() != "operation" && it.key() != "argument") {
            ReadContext::Step step(c, it.key());
            c.FailWith("unknown key " + Quoted(it.key()) +
                       " of an operation call (expected target, operation, argument)");
        }
    {
        ReadContext::Step step(c, "operation");
        // A missing key reads as null, so absent, non-string and empty names all meet the same
        // failure.
        const Json op = j.value("operation", Json());
        if (!op.is_string() || op.get<std::string>().empty()) c.Fail("the name of a described operation", op);
        v.operation = op.get<std::string>();
    }
    // An explicit null counts as no argument, exactly like a missing key.
    v.argument = j.value("argument", Json());
    const bool hasArgument = !v.argument.is_null();
    std::string path = ".";
    if (j.contains("target") && !j["target"].is_null()) {
        ReadContext::Step step(c, "target");
        const Json& t = j["target"];
        if (!t.is_object() || t.size() != 1 || !t.contains("ref") || !t["ref"].is_string())
            c.Fail("a reference {\"ref\": \"path\"} or null", t);
        path = t["ref"].get<std::string>();
        OperationCall* call = &v;
        // The operation name is read through the pointer when the callback runs, while the two
        // flags are copied now.
        c.RequestObject(path, [call, hasArgument, raiserGivesValue](SceneObject& o) {
            call->target = &o;
            return CheckBinding(o, call->operation, hasArgument, raiserGivesValue);
        });
        return;
    }
    // Null is what Invoke takes for the holder's own object, so the object found under "." is only
    // checked, not stored.
    v.target = nullptr;
    ReadContext::Step step(c, "operation");
    OperationCall* call = &v;
    c.RequestObject(path, [call, hasArgument, raiserGivesValue](SceneObject& o) {
        return CheckBinding(o, call->operation, hasArgument, raiserGivesValue);
    });
}

Json FieldTraits<OperationCall>::Write(const OperationCall& v) {
    Json out = Json::object();
    out["target"] = FieldTraits<Ref<SceneObject>>::Write(v.target);
    out["operation"] = v.operation;
    // Leaving out a null argument loses nothing, as reading treats a missing one as null.
    if (!v.argument.is_null()) out["argument"] = v.argument;
    return out;
}

void FieldTraits<OperationCall>::Copy(OperationCall& dst, const OperationCall& src, const CloneMap& map) {
    CopyField(dst.target, src.target, map);
    dst.operation = src.operation;
    dst.argument = src.argument;
}

void Event::Raise(SceneObject& self, float value) const {
    if (calls.empty()) return;
    const Json given = value;
    // Results are ignored, so a failed call does not stop the later ones. The list must not change
    // size while the called operations run, because the loop walks it directly.
    for (const OperationCall& call : calls) call.Invoke(self, given);
}

void FieldTraits<Event>::Read(Event& v, const Json& j, ReadContext& c) {
    if (j.is_null()) {
        v.calls.clear();
        return;
    }
    if (j.is_object()) {
        // A bare object is shorthand for a list of one call.
        v.calls.resize(1);
        ReadOperationCall(v.calls[0], j, c, true);
        return;
    }
    if (!j.is_array()) c.Fail("an operation call or a list of them", j);
    // Refs inside point at the elements: sized once, never grown afterwards.
    v.calls.clear();
    v.calls.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        ReadContext::Step step(c, i);
        ReadOperationCall(v.calls[i], j[i], c, true);
    }
}

Json FieldTraits<Event>::Write(const Event& v) {
    // Always a list, even for a call read from the shorthand; Read accepts both.
    Json out = Json::array();
    for (const OperationCall& call : v.calls) out.push_back(FieldTraits<OperationCall>::Write(call));
    return out;
}

void FieldTraits<Event>::Copy(Event& dst, const Event& src, const CloneMap& map) {
    dst.calls.resize(src.calls.size());
    for (size_t i = 0; i < src.calls.size(); ++i) FieldTraits<OperationCall>::Copy(dst.calls[i], src.calls[i], map);
}

void Button::Describe(Description<Button>& d) {
    d.Field("onClick", &Button::onClick);
    d.Field("onPress", &Button::onPress);
    d.Field("interactable", &Button::interactable);
    d.Field("pressedColor", &Button::pressedColor);
    // Being described, Click can itself be the operation of another binding.
    d.Operation("Click", &Button::Click);
}

// Runs onClick whatever interactable says, and does not raise onPress.
void Button::Click() { onClick.Invoke(gameObject()); }

bool Button::IsPressed() const { return UI::PressedButton() == this; }

Vec2 Button::ScreenCenter() const {
    const ScreenRect r = UI::ScreenRectOf(gameObject());
    return (r.min + r.max) * 0.5f;
}

}  // namespace engine
