// The render module's entry point: registers its component types and asset categories.
#pragma once

namespace engine::render {
/// Registers MeshRenderer, SpriteRenderer, LineRenderer, TextLabel, Camera, FollowTarget and
/// Light, and the level's asset categories meshes, materials, textures and fonts (idempotent).
void RegisterTypes();
}  // namespace engine::render
