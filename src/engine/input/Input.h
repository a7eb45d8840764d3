// Player input as the game reads it: the "Horizontal" axis, keys, touches and the mouse.
// Sampled once per frame (from the window or from an input script) before any OnStart.
#pragma once

#include <string_view>

#include "engine/core/Math.h"

namespace engine {

enum class Key { A, D, Left, Right, Up, Down, C, Space, Escape, Return, Count };

/// "A", "D", "Left", ...; Key::Count when the name is unknown.
Key KeyFromName(std::string_view name);
std::string_view KeyName(Key key);

struct AxisSettings {
    /// Units per second toward the held direction.
    float rise = 3.0f;
    /// Units per second back to 0 once released.
    float fall = 3.0f;
    /// A reversal jumps to 0 before rising the other way.
    bool snap = true;
};

namespace Input {

/// "Horizontal": -1..1, ramped; 0 for any other name.
float GetAxis(std::string_view name);
/// -1, 0 or 1 without ramping.
float GetAxisRaw(std::string_view name);
bool GetKey(Key key);
/// Pressed this frame.
bool GetKeyDown(Key key);
bool GetKeyUp(Key key);

AxisSettings& Settings();

/// Platform and input scripts: the raw state, applied at the next BeginFrame.
void SetKeyState(Key key, bool down);
/// Pressed and released within one frame: still reads as down for that frame.
void TapKey(Key key);
/// Gamepad stick x in -1..1 (0 when centred or absent).
void SetStickX(float x);
/// Mouse position in screen pixels (origin lower-left) and whether the left button is held;
/// a held left button stands in for the first touch on a desktop without touch.
void SetMouse(Vec2 position, bool leftDown);
/// A finger of a touch screen: down (or moving) at `position` pixels (origin lower-left), or lifted.
void SetFinger(long long id, bool down, Vec2 position);

/// Frame loop: latches key edges and advances the axis by `deltaTime`.
void BeginFrame(float deltaTime);
/// Everything released, axis 0 (level reload keeps input; tests start clean).
void Reset();

}  // namespace Input
}  // namespace engine
