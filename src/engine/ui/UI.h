// The interface's frame work and queries: layout of every enabled canvas from the current
// screen size, the pointer over buttons, and the drawing of images and labels into the
// RenderQueue. Each canvas's elements and their components are looked up again only when the
// scene's tree changes shape, and an element is laid out again only when its rect, its parent's
// rect or the scale changed; a frame costs the active elements of enabled canvases, nothing for
// switched-off panels or labels in the world. Nothing here allocates once its buffers have grown.
#pragma once

#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/RenderQueue.h"

namespace engine {

class Button;
class SceneObject;

namespace UI {

/// FramePhase::Input, after Input::BeginFrame: lays every canvas out, then follows the first
/// touch: a touch that begins and ends over the same button clicks it when it ends.
void BeginFrame();
/// Places every element of every enabled canvas (writes their transforms).
void UpdateLayout();
/// FramePhase::Render: lays out again (the frame's updates may have moved things), then submits
/// every visible image and label, canvases by sortingOrder, each in tree order.
void Draw();

/// True when the pointer (the first touch, else the mouse) is over a raycast target (an Image with
/// raycastTarget, or a Button) of an enabled canvas, outside groups that let the pointer through.
bool IsPointerOverUIObject();
bool IsPointOverUIObject(Vec2 screen);
/// The button a click at `screen` reaches: the topmost raycast target's nearest enclosing
/// interactable button; null when none, or when the topmost target belongs to no such button.
Button* ButtonAt(Vec2 screen);
/// The first active, enabled button whose object is named `name` under an enabled canvas, or null.
Button* FindButton(std::string_view name);
/// The button a held press began on, or null.
Button* PressedButton();

/// An element's rect as drawn, in screen pixels, computed from its canvas down; empty when no
/// enabled canvas encloses it.
ScreenRect ScreenRectOf(SceneObject& element);
/// Places one element (and the chain above it) now; does nothing outside a canvas.
void Place(SceneObject& element);

/// Adds the input script's "click" event: {"t": 12, "click": "Next"} taps the centre of the
/// active button of that object name, {"t": 12, "click": [x, y]} taps a screen point.
void RegisterScriptEvents();

}  // namespace UI
}  // namespace engine
