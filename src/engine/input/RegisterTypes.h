// The input module's entry point: it has no components, only the level's "input" settings.
#pragma once

namespace engine::input {
/// Registers the level file's `settings.input` block (the axis ramps; idempotent).
void RegisterTypes();
}  // namespace engine::input
