// Fuzz target: an input script read and applied over the times it names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Modules.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/reflect/ReadContext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Registers every event kind the runner knows (clicks come with the UI).
    app::RegisterAllComponents();
    engine::Log::SetQuiet(true);
    engine::Log::Clear();
    engine::Input::Reset();
    engine::InputScript script;
    try {
        script.Load(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
    } catch (const engine::LevelError&) {
        return 0;
    }
    for (float t = 0.0f; t < 20.0f && !script.finished(); t += 1.0f / 30.0f) script.Apply(t);
    return 0;
}
