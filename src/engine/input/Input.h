// Player input as the game reads it: the "Horizontal" axis, keys, touches and the mouse.
// Sampled once per frame (from the window or from an input script) before any OnStart; every
// query below reads that frame's latched state, so all components of a frame agree.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace engine {

class ReadContext;

enum class Key {
    A,
    D,
    Left,
    Right,
    Up,
    Down,
    C,
    Space,
    Escape,
    Return,
    // The developer tools' keys (the inspector's toggle and text editing).
    F1,
    Backspace,
    Delete,
    Tab,
    Home,
    End,
    Control,
    Shift,
    // Mutes and unmutes the sound.
    M,
    Count
};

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

enum class TouchPhase { Began, Moved, Stationary, Ended };

/// One finger on the screen as latched for this frame.
struct Touch {
    long long fingerId = 0;
    /// Screen pixels, origin lower-left.
    Vec2 position{0.0f};
    /// Movement since the last frame in screen pixels; zero in the frame the touch began.
    Vec2 deltaPosition{0.0f};
    /// A touch is still listed, as Ended, in the frame its finger lifted.
    TouchPhase phase = TouchPhase::Began;
};

namespace Input {

/// Finger ids the engine uses for touches that no touch screen reports.
inline constexpr long long kMouseFingerId = -1;   ///< the held left mouse button
inline constexpr long long kScriptFingerId = -2;  ///< scripted drags (-2 and -3 alternate)
inline constexpr long long kTapFingerId = -4;     ///< scripted taps and clicks
inline constexpr long long kTouchFingerId = -5;   ///< scripted touches that name no finger
/// Touches beyond this many are ignored until one lifts.
inline constexpr int kMaxTouches = 10;

/// "Horizontal": -1..1, ramped; 0 for any other name.
float GetAxis(std::string_view name);
/// -1, 0 or 1 without ramping.
float GetAxisRaw(std::string_view name);
bool GetKey(Key key);
/// Pressed this frame.
bool GetKeyDown(Key key);
bool GetKeyUp(Key key);

/// Touches of this frame, in the order their fingers went down (index 0 is the first touch).
int TouchCount();
/// Asserts 0 <= index < TouchCount().
const Touch& GetTouch(int index);
/// The first touch's movement since the last frame in pixels; zero without a touch.
Vec2 FirstTouchDelta();
/// Mouse position in screen pixels (origin lower-left), as last reported.
Vec2 MousePosition();
/// The left mouse button, latched for this frame.
bool GetMouseButton();
/// Where the player points: the first touch, else the mouse.
Vec2 PointerPosition();

AxisSettings& Settings();
/// Reads the level's "settings"/"input" object: {"Horizontal": {"rise": 3, "fall": 3, "snap": true}}.
/// Keys left out keep their defaults. Throws LevelError through `ctx` on bad values.
void ReadSettings(const nlohmann::ordered_json& json, ReadContext& ctx);

/// Platform and input scripts: the raw state, applied at the next BeginFrame.
void SetKeyState(Key key, bool down);
/// Pressed and released within one frame: still reads as down for that frame.
void TapKey(Key key);
/// Gamepad stick x in -1..1 (0 when centred or absent).
void SetStickX(float x);
/// The stick as last reported (a recorder's read; the game reads the axis).
float StickX();
/// Mouse position in screen pixels (origin lower-left) and whether the left button is held;
/// a held left button stands in for the first touch on a desktop without touch.
void SetMouse(Vec2 position, bool leftDown);
/// A finger of a touch screen: down (or moving) at `position` pixels (origin lower-left), or lifted.
/// A finger that goes down and up between two frames still begins in one frame and ends in the next.
void SetFinger(long long id, bool down, Vec2 position);
/// A press and release at `position`: a touch that begins at the next frame and ends at the one after.
void TapPointer(Vec2 position);
/// A finger that goes down at `start` at the next frame, moves by `delta` pixels spread evenly over
/// `seconds` of frame time, then lifts. A new drag lifts the previous one.
void Drag(Vec2 start, Vec2 delta, float seconds);

/// Text typed since the last frame (UTF-8), latched for this frame; for the developer tools.
const std::string& TypedText();
/// Mouse wheel steps since the last frame (positive: away from the player), latched.
float ScrollDelta();
/// A key latched for this frame whatever the overlay holds (the overlay's own read).
bool GetKeyRaw(Key key);
/// The developer overlay holds the pointer or the keyboard: the game then sees no mouse touch
/// (a held mouse is lifted) or no keys, until it lets go. Fingers and scripts are not affected.
void SetOverlayCapture(bool pointer, bool keys);
/// Platform: text typed and wheel steps, applied at the next BeginFrame.
void AddTypedText(std::string_view utf8);
void AddScroll(float steps);

/// Frame loop: latches key edges and touches and advances the axis by `deltaTime`.
void BeginFrame(float deltaTime);
/// Everything released, axis 0, settings back to defaults (level reload keeps input; tests start clean).
void Reset();

}  // namespace Input
}  // namespace engine
