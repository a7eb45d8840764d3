// The physics module's entry point: registers its component types with the engine.
#pragma once

namespace engine::physics {
/// Registers BoxCollider, SphereCollider, CapsuleCollider and MeshCollider (idempotent).
void RegisterTypes();
}  // namespace engine::physics
