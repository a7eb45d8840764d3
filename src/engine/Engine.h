// The engine as one piece: every module's types and frame work, for the app and for tests that
// run the engine alone. The game registers its own types on top (game::RegisterComponents).
#pragma once

namespace engine {

class FrameLoop;

/// Calls each module's RegisterTypes (physics, render, ui, anim, input, audio); idempotent.
void RegisterEngineTypes();
/// Adds each module's frame hooks to `loop`: input and UI sampling (and the M key's mute),
/// trigger reports, animators and particles, UI and particle drawing, the frame's sound mix,
/// pending level loads, and last the renderer, which draws what the others submitted. Hooks
/// added to `loop` before this call run first in their phase.
void InstallEngineModules(FrameLoop& loop);

}  // namespace engine
