#include "engine/input/Input.h"

#include <array>
#include <cmath>

namespace engine {
namespace {
constexpr std::array<std::string_view, size_t(Key::Count)> kKeyNames = {
    "A", "D", "Left", "Right", "Up", "Down", "C", "Space", "Escape", "Return"};

struct State {
    std::array<bool, size_t(Key::Count)> raw{};      // as the platform reports it now
    std::array<bool, size_t(Key::Count)> tapped{};   // pressed and released since the last frame
    std::array<bool, size_t(Key::Count)> down{};     // latched for this frame
    std::array<bool, size_t(Key::Count)> pressed{};  // went down this frame
    std::array<bool, size_t(Key::Count)> released{};
    float stickX = 0.0f;
    Vec2 mouse{0.0f};
    bool mouseDown = false;
    struct Finger {
        long long id;
        bool down;
        Vec2 position;
    };
    std::array<Finger, 10> fingers{};
    float axis = 0.0f;
    float axisRaw = 0.0f;
    AxisSettings settings;
};
State& S() {
    static State state;
    return state;
}
}  // namespace

Key KeyFromName(std::string_view name) {
    for (size_t i = 0; i < kKeyNames.size(); ++i)
        if (kKeyNames[i] == name) return Key(i);
    return Key::Count;
}

std::string_view KeyName(Key key) { return key < Key::Count ? kKeyNames[size_t(key)] : "?"; }

namespace Input {

float GetAxis(std::string_view name) { return name == "Horizontal" ? S().axis : 0.0f; }
float GetAxisRaw(std::string_view name) { return name == "Horizontal" ? S().axisRaw : 0.0f; }
bool GetKey(Key key) { return key < Key::Count && S().down[size_t(key)]; }
bool GetKeyDown(Key key) { return key < Key::Count && S().pressed[size_t(key)]; }
bool GetKeyUp(Key key) { return key < Key::Count && S().released[size_t(key)]; }
AxisSettings& Settings() { return S().settings; }

void SetKeyState(Key key, bool down) {
    if (key < Key::Count) S().raw[size_t(key)] = down;
}
void TapKey(Key key) {
    if (key < Key::Count) S().tapped[size_t(key)] = true;
}
void SetStickX(float x) { S().stickX = x; }
void SetMouse(Vec2 position, bool leftDown) {
    S().mouse = position;
    S().mouseDown = leftDown;
}
void SetFinger(long long id, bool down, Vec2 position) {
    for (auto& f : S().fingers)
        if (f.down && f.id == id) {
            f.down = down;
            f.position = position;
            return;
        }
    if (!down) return;
    for (auto& f : S().fingers)
        if (!f.down) {
            f = {id, true, position};
            return;
        }
}

void BeginFrame(float deltaTime) {
    State& s = S();
    for (size_t i = 0; i < s.raw.size(); ++i) {
        const bool now = s.raw[i] || s.tapped[i];
        s.pressed[i] = now && !s.down[i];
        s.released[i] = !now && s.down[i];
        s.down[i] = now;
        s.tapped[i] = false;
    }
    auto held = [&](Key k) { return s.down[size_t(k)]; };
    float target = 0.0f;
    if (held(Key::D) || held(Key::Right)) target += 1.0f;
    if (held(Key::A) || held(Key::Left)) target -= 1.0f;
    if (target == 0.0f && std::abs(s.stickX) > 0.19f) target = s.stickX;
    s.axisRaw = target > 0 ? 1.0f : target < 0 ? -1.0f : 0.0f;

    const AxisSettings& a = s.settings;
    if (target != 0.0f) {
        if (a.snap && s.axis * target < 0.0f) s.axis = 0.0f;
        const float step = a.rise * deltaTime;
        s.axis = std::abs(target - s.axis) <= step ? target : s.axis + (target > s.axis ? step : -step);
    } else {
        const float step = a.fall * deltaTime;
        s.axis = std::abs(s.axis) <= step ? 0.0f : s.axis - (s.axis > 0 ? step : -step);
    }
}

void Reset() { S() = State{}; }

}  // namespace Input
}  // namespace engine
