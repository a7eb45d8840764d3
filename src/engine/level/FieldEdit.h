// Live edits of described fields, the path the inspector uses: a value in the level file's own
// form goes through the loader's own field readers, so an edit checks exactly what a load
// checks and a bad value is refused with the loader's message.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {

class Component;

namespace FieldEdit {

/// Sets the designer field `field` of `component` from `value`. References resolve against
/// the live scene (relative to the component's object, "/..." from the root, "template:..."),
/// asset and curve names against the running level. Returns "" on success; otherwise the
/// field keeps its value and the message reads like a load error: "<level>: <pointer>:
/// expected ..., got ...", the pointer being the field's place in the level file when the
/// object came from it.
std::string Set(Component& component, std::string_view field, const nlohmann::ordered_json& value);
/// The field as the state dump writes it (null for a name the type does not describe).
nlohmann::ordered_json Get(const Component& component, std::string_view field);
/// The JSON pointer of the component's entry in the running level file, e.g.
/// "/scene/0/components/1"; empty when the file did not give the object this component.
std::string ComponentPointer(const Component& component);

}  // namespace FieldEdit
}  // namespace engine
