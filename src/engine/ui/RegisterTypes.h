// The interface module's entry point: registers its component types and the input script's
// "click" event.
#pragma once

namespace engine::ui {
/// Registers Canvas, CanvasScaler, RectTransform, Image, CanvasGroup, Button and InputHint, and the input
/// script's "click" event (idempotent).
void RegisterTypes();
}  // namespace engine::ui
