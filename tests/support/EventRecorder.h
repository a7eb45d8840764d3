// A component whose one operation notes each value it is called with: bind a component's event
// field to it to see when the event was raised, how often and with what.
#pragma once

#include <vector>

#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"

namespace testing_support {

class EventRecorder : public engine::Component {
public:
    std::vector<float> values;
    void Note(float value) { values.push_back(value); }
    static void Describe(engine::Description<EventRecorder>& d) { d.Operation("Note", &EventRecorder::Note); }

    /// Adds a recorder to `object` (one per object) and binds `event` to it.
    static EventRecorder& BindTo(engine::Event& event, engine::SceneObject& object) {
        engine::RegisterComponent<EventRecorder>("EventRecorder");
        EventRecorder& r = object.AddComponent<EventRecorder>();
        engine::OperationCall call;
        call.target = &object;
        call.operation = "Note";
        event.calls.push_back(call);
        return r;
    }
};

}  // namespace testing_support
