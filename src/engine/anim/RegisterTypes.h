// The animation module's entry point: registers its component types with the engine.
#pragma once

namespace engine::anim {
/// Registers Animator and ParticleEffect (idempotent).
void RegisterTypes();
}  // namespace engine::anim
