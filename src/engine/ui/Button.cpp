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
}  // namespace

bool OperationCall::Invoke(SceneObject& self) const {
    // A dead Ref tests false like an empty one; only an empty target means the holder's object,
    // a destroyed one must not pass the call to whatever the holder itself happens to offer.
    const bool ownObject = target == Ref<SceneObject>();
    SceneObject* on = ownObject ? &self : target.Get();
    if (!on || on->IsDestroyed()) {
        Log::Error("'" + self.name() + "': the target of \"" + operation + "\" is gone");
        return false;
    }
    try {
        if (InvokeOperation(*on, operation, argument)) return true;
        Log::Error("'" + self.name() + "': no component of '" + on->name() + "' has the operation \"" + operation +
                   "\"");
    } catch (const std::exception& e) {
        // A wrongly typed argument must not unwind the frame loop.
        Log::Error("'" + self.name() + "': \"" + operation + "\" failed: " + e.what());
    }
    return false;
}

void FieldTraits<OperationCall>::Read(OperationCall& v, const Json& j, ReadContext& c) {
    if (!j.is_object()) c.Fail("an operation call {\"target\": {\"ref\": ...}, \"operation\": \"Name\"}", j);
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "target" && it.key() != "operation" && it.key() != "argument") {
            ReadContext::Step step(c, it.key());
            c.FailWith("unknown key " + Quoted(it.key()) +
                       " of an operation call (expected target, operation, argument)");
        }
    {
        ReadContext::Step step(c, "operation");
        const Json op = j.value("operation", Json());
        if (!op.is_string() || op.get<std::string>().empty()) c.Fail("the name of a described operation", op);
        v.operation = op.get<std::string>();
    }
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
        c.RequestObject(path, [call, hasArgument](SceneObject& o) {
            call->target = &o;
            return CheckOperation(o, call->operation, hasArgument, NeedsOperation(call->operation));
        });
        return;
    }
    v.target = nullptr;
    ReadContext::Step step(c, "operation");
    OperationCall* call = &v;
    c.RequestObject(path, [call, hasArgument](SceneObject& o) {
        return CheckOperation(o, call->operation, hasArgument, NeedsOperation(call->operation));
    });
}

Json FieldTraits<OperationCall>::Write(const OperationCall& v) {
    Json out = Json::object();
    out["target"] = FieldTraits<Ref<SceneObject>>::Write(v.target);
    out["operation"] = v.operation;
    if (!v.argument.is_null()) out["argument"] = v.argument;
    return out;
}

void FieldTraits<OperationCall>::Copy(OperationCall& dst, const OperationCall& src, const CloneMap& map) {
    CopyField(dst.target, src.target, map);
    dst.operation = src.operation;
    dst.argument = src.argument;
}

void Button::Describe(Description<Button>& d) {
    d.Field("onClick", &Button::onClick);
    d.Field("interactable", &Button::interactable);
    d.Field("pressedColor", &Button::pressedColor);
    d.Operation("Click", &Button::Click);
}

void Button::Click() { onClick.Invoke(gameObject()); }

bool Button::IsPressed() const { return UI::PressedButton() == this; }

Vec2 Button::ScreenCenter() const {
    const ScreenRect r = UI::ScreenRectOf(gameObject());
    return (r.min + r.max) * 0.5f;
}

}  // namespace engine
