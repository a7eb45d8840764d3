// A pressable interface element: a press and release of the pointer (first touch or held
// mouse button) over it calls a described operation, e.g. {"target": {"ref": "/UIManager"},
// "operation": "Next"}. Its own rect takes the pointer; an Image on it is tinted while pressed.
// Also the described event fields (Event) that components raise for moments a level binds.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"

namespace engine {

/// A described operation to call on an object, checked when the level loads.
/// In a level file: {"target": {"ref": "path"}, "operation": "Name", "argument": value}.
// NOLINTNEXTLINE(bugprone-exception-escape): its implicit moves only move a Ref, a string and a Json
struct OperationCall {
    /// The object one of whose components has the operation; null: the holder's own object.
    Ref<SceneObject> target;
    std::string operation;
    /// Given to an operation that takes a parameter; null for one that takes none.
    Json argument;

    /// Calls the operation on `target`, else on `self`. A missing target, operation or a
    /// mismatched argument is written to the log once per call, never thrown.
    bool Invoke(SceneObject& self) const;
    /// As Invoke, with `fallback` as the argument when the binding gives none.
    bool Invoke(SceneObject& self, const Json& fallback) const;
};

/// Reads one operation call, checking its binding at load. `raiserGivesValue`: the field's
/// raiser passes a value, so an operation that takes an argument may be bound without one.
void ReadOperationCall(OperationCall& v, const Json& j, ReadContext& c, bool raiserGivesValue);

template <>
struct FieldTraits<OperationCall> {
    static void Read(OperationCall& v, const Json& j, ReadContext& c);
    static Json Write(const OperationCall& v);
    static void Copy(OperationCall& dst, const OperationCall& src, const CloneMap& map);
};

struct Event {
    std::vector<OperationCall> calls;

    /// Calls each bound operation in order. A call that gives no argument passes `value` (what
    /// the raiser says about the moment: a fill share, a gate's value) to an operation that takes
    /// one. Failures are logged as for a button, never thrown; allocates nothing.
    void Raise(SceneObject& self, float value = 0.0f) const;
    bool empty() const { return calls.empty(); }
};

template <>
struct FieldTraits<Event> {
    static void Read(Event& v, const Json& j, ReadContext& c);
    static Json Write(const Event& v);
    static void Copy(Event& dst, const Event& src, const CloneMap& map);
};

class Button final : public Component {
public:
    static void Describe(Description<Button>& d);

    OperationCall onClick;
    /// False: the button takes the pointer (nothing behind it clicks) but does nothing.
    bool interactable = true;
    /// Multiplies the colour of the Image on the button's object while the pointer holds it down.
    Color pressedColor{0.8f, 0.8f, 0.8f, 1.0f};

    /// Raised when a press begins on the button (a click's sound answers the finger at once).
    Event onPress;

    /// Calls onClick now, as a completed press does.
    void Click();
    /// True while a press that began on this button is held.
    bool IsPressed() const;
    /// The centre of the button's rect in screen pixels, where a scripted click taps.
    Vec2 ScreenCenter() const;
};

}  // namespace engine
