/*
 * Ties the level's "input" block to Input's settings, put back to defaults before each load.
 */
#include "engine/input/RegisterTypes.h"

#include "engine/input/Input.h"
#include "engine/level/Level.h"

namespace engine::input {

void RegisterTypes() {
    Level::RegisterSetting("input", Input::ReadSettings, [] { Input::Settings() = AxisSettings{}; });
}

}  // namespace engine::input
