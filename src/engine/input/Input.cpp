/*
 * Turns raw input reports into one consistent picture per frame. The setters store what the
 * platform, scripts and overlay report, and BeginFrame latches it into the fields that the key,
 * axis and touch queries read. Short presses are remembered until that latch, then cleared. The
 * mouse, taps and scripted drags go through SetFinger like touch screen fingers, so one latching
 * routine gives every touch its phase. The axis is ramped last, from the keys latched just before.
 * MousePosition and StickX return the last report directly.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Assert.h"
#include "engine/reflect/ReadContext.h"

namespace engine {
namespace {
// Indexed by Key, so the order must follow the enum exactly; a new key needs its name at the same
// place.
constexpr std::array<std::string_view, size_t(Key::Count)> kKeyNames = {
    "A",  "D",         "Left",   "Right", "Up",   "Down", "C",       "Space", "Escape", "Return",
    "F1", "Backspace", "Delete", "Tab",   "Home", "End",  "Control", "Shift", "M"};

struct State {
    std::array<bool, size_t(Key::Count)> raw{};      // as the platform reports it now
    std::array<bool, size_t(Key::Count)> tapped{};   // pressed and released since the last frame
    std::array<bool, size_t(Key::Count)> down{};     // latched for this frame
    std::array<bool, size_t(Key::Count)> pressed{};  // went down this frame
    std::array<bool, size_t(Key::Count)> released{};
    std::array<bool, size_t(Key::Count)> unblocked{};  // latched, whatever the overlay holds
    float stickX = 0.0f;
    Vec2 mouse{0.0f};
    bool mouseDown = false;
    bool mouseClicked = false;  // went down since the last frame, maybe up again already
    bool mouseHeld = false;     // latched
    // As the platform reports them; a slot stays in use until a frame has seen its finger,
    // so a press and release between two frames is not lost.
    struct RawFinger {
        long long id = 0;
        bool used = false;
        bool down = false;
        Vec2 position{0.0f};
    };
    std::array<RawFinger, Input::kMaxTouches> fingers{};
    struct Latched {
        Touch touch;
        bool endsNextFrame = false;  // began and lifted between the same two frames
    };
    std::array<Latched, Input::kMaxTouches> touches{};
    int touchCount = 0;
    struct ScriptedDrag {
        bool active = false;
        bool justStarted = false;
        bool arrived = false;
        long long id = Input::kScriptFingerId;
        Vec2 start{0.0f};
        Vec2 delta{0.0f};
        float seconds = 0.0f;
        float elapsed = 0.0f;
    } drag;
    float axis = 0.0f;
    float axisRaw = 0.0f;
    AxisSettings settings;
    std::string typedRaw, typed;
    float scrollRaw = 0.0f, scroll = 0.0f;
    bool overlayPointer = false, overlayKeys = false;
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
float StickX() { return S().stickX; }
void SetMouse(Vec2 position, bool leftDown) {
    S().mouse = position;
    // Stays set after the release, so a click that starts and ends between two frames still reads
    // as held for one.
    S().mouseClicked = S().mouseClicked || (leftDown && !S().mouseDown);
    S().mouseDown = leftDown;
    SetFinger(kMouseFingerId, leftDown && !S().overlayPointer, position);
}
const std::string& TypedText() { return S().typed; }
float ScrollDelta() { return S().scroll; }
bool GetKeyRaw(Key key) { return key < Key::Count && S().unblocked[size_t(key)]; }
void SetOverlayCapture(bool pointer, bool keys) {
    State& s = S();
    // The finger is lifted once, at the moment of capture, while the button may stay down;
    // SetMouse then keeps it lifted until the capture ends.
    if (pointer && !s.overlayPointer) SetFinger(kMouseFingerId, false, s.mouse);
    s.overlayPointer = pointer;
    s.overlayKeys = keys;
}
void AddTypedText(std::string_view utf8) {
    // A frame's typing is a few characters; anything beyond a line is not typing.
    if (S().typedRaw.size() + utf8.size() <= 256) S().typedRaw += utf8;
}
void AddScroll(float steps) { S().scrollRaw += steps; }
// A known id is updated in place; a new one takes a free slot only when pressed, so a lift for an
// unknown id does nothing. With every slot taken the press is dropped, though a later down report
// for that finger can still claim a freed slot.
void SetFinger(long long id, bool down, Vec2 position) {
    for (auto& f : S().fingers)
        if (f.used && f.id == id) {
            f.down = down;
            f.position = position;
            return;
        }
    if (!down) return;
    for (auto& f : S().fingers)
        if (!f.used) {
            f = {id, true, true, position};
            return;
        }
}
void TapPointer(Vec2 position) {
    // Both reports land in the same slot, which ends up used but not down; LatchTouches reads that
    // as a touch that began and has already lifted.
    SetFinger(kTapFingerId, true, position);
    SetFinger(kTapFingerId, false, position);
}
void Drag(Vec2 start, Vec2 delta, float seconds) {
    State::ScriptedDrag& d = S().drag;
    long long id = kScriptFingerId;
    if (d.active) {
        // The old finger lifts; a fresh id keeps the new drag from continuing the old touch.
        SetFinger(d.id, false, d.start + d.delta * (d.seconds > 0.0f ? Clamp01(d.elapsed / d.seconds) : 1.0f));
        id = d.id == kScriptFingerId ? kScriptFingerId - 1 : kScriptFingerId;
    }
    d = {true, true, false, id, start, delta, std::max(seconds, 0.0f), 0.0f};
    SetFinger(id, true, start);
}

int TouchCount() { return S().touchCount; }
const Touch& GetTouch(int index) {
    ENGINE_ASSERT(index >= 0 && index < S().touchCount,
                  "GetTouch(" + std::to_string(index) + ") with " + std::to_string(S().touchCount) + " touches");
    return S().touches[size_t(index)].touch;
}
Vec2 FirstTouchDelta() { return S().touchCount > 0 ? S().touches[0].touch.deltaPosition : Vec2(0.0f); }
Vec2 MousePosition() { return S().mouse; }
bool GetMouseButton() { return S().mouseHeld; }
Vec2 PointerPosition() { return S().touchCount > 0 ? S().touches[0].touch.position : S().mouse; }

void ReadSettings(const nlohmann::ordered_json& json, ReadContext& ctx) {
    if (!json.is_object())
        ctx.Fail("an object of axes, e.g. {\"Horizontal\": {\"rise\": 3, \"fall\": 3, \"snap\": true}}", json);
    for (auto axis = json.begin(); axis != json.end(); ++axis) {
        ReadContext::Step step(ctx, axis.key());
        if (axis.key() != "Horizontal") ctx.FailWith("unknown axis " + Quoted(axis.key()) + " (expected Horizontal)");
        if (!axis.value().is_object()) ctx.Fail("an object with rise, fall and snap", axis.value());
        // Starts from the settings in force, so a key left out keeps its present value, and
        // nothing is stored until the whole axis has passed its checks.
        AxisSettings read = Settings();
        for (auto it = axis.value().begin(); it != axis.value().end(); ++it) {
            ReadContext::Step s(ctx, it.key());
            const nlohmann::ordered_json& v = it.value();
            if (it.key() == "rise" || it.key() == "fall") {
                if (!v.is_number() || v.get<double>() <= 0.0) ctx.Fail("a rate above 0 in units per second", v);
                (it.key() == "rise" ? read.rise : read.fall) = v.get<float>();
            } else if (it.key() == "snap") {
                if (!v.is_boolean()) ctx.Fail("true or false", v);
                read.snap = v.get<bool>();
            } else {
                ctx.FailWith("unknown axis setting " + Quoted(it.key()) + " (expected rise, fall, snap)");
            }
        }
        // A level being checked (a hot reload's candidate) must not change the running one's input.
        if (!ctx.CheckOnly()) Settings() = read;
    }
}

namespace {
// Moves the scripted finger one frame on and must run before LatchTouches, which turns the new
// position into a delta. A 0.1 s drag at 0.05 s frames begins at the start in frame 1, is halfway
// in frame 2, arrives in frame 3 and lifts in frame 4.
void AdvanceDrag(State& s, float deltaTime) {
    State::ScriptedDrag& d = s.drag;
    if (!d.active) return;
    if (d.justStarted) {
        d.justStarted = false;
        return;
    }
    const Vec2 end = d.start + d.delta;
    if (d.arrived) {
        SetFinger(d.id, false, end);
        d.active = false;
        return;
    }
    d.elapsed += deltaTime;
    // Positions are absolute, so the frame deltas add up to the drag exactly however the
    // frame times fall; a hair of tolerance keeps float sums from adding a tiny extra frame.
    if (d.elapsed >= d.seconds - 1e-5f) {
        d.arrived = true;
        SetFinger(d.id, true, end);
    } else {
        SetFinger(d.id, true, d.start + d.delta * (d.elapsed / d.seconds));
    }
}

// Order matters here: touches that ended last frame are dropped, short taps are moved to Ended,
// and only then are the finger slots matched. Compacting keeps the order in which touches began,
// so index 0 stays the oldest.
void LatchTouches(State& s) {
    int kept = 0;
    for (int i = 0; i < s.touchCount; ++i)
        if (s.touches[size_t(i)].touch.phase != TouchPhase::Ended) s.touches[size_t(kept++)] = s.touches[size_t(i)];
    s.touchCount = kept;
    for (int i = 0; i < s.touchCount; ++i) {
        State::Latched& l = s.touches[size_t(i)];
        if (!l.endsNextFrame) continue;
        l.endsNextFrame = false;
        l.touch.phase = TouchPhase::Ended;
        l.touch.deltaPosition = Vec2(0.0f);
    }
    for (auto& f : s.fingers) {
        if (!f.used) continue;
        State::Latched* live = nullptr;
        for (int i = 0; i < s.touchCount; ++i) {
            State::Latched& l = s.touches[size_t(i)];
            // An ended touch is not matched, so a finger id pressed again right after a tap gets a
            // new touch, listed beside the one that is ending.
            if (l.touch.fingerId == f.id && l.touch.phase != TouchPhase::Ended) live = &l;
        }
        if (live) {
            live->touch.deltaPosition = f.position - live->touch.position;
            live->touch.position = f.position;
            live->touch.phase = !f.down                                   ? TouchPhase::Ended
                                : live->touch.deltaPosition != Vec2(0.0f) ? TouchPhase::Moved
                                                                          : TouchPhase::Stationary;
        } else if (s.touchCount < kMaxTouches) {
            // A finger already up still starts as Began, and the flag ends it one frame later.
            // When the list is full, a finger still down keeps its slot and is tried again next
            // frame.
            s.touches[size_t(s.touchCount++)] = {{f.id, f.position, Vec2(0.0f), TouchPhase::Began}, !f.down};
        }
        if (!f.down) f.used = false;
    }
}
}  // namespace

void BeginFrame(float deltaTime) {
    State& s = S();
    AdvanceDrag(s, deltaTime);
    LatchTouches(s);
    s.mouseHeld = s.mouseDown || s.mouseClicked;
    s.mouseClicked = false;
    s.typed.swap(s.typedRaw);
    s.typedRaw.clear();
    s.scroll = s.scrollRaw;
    s.scrollRaw = 0.0f;
    for (size_t i = 0; i < s.raw.size(); ++i) {
        s.unblocked[i] = s.raw[i] || s.tapped[i];
        // When the overlay takes the keys, a held key reads as released for one frame and then as
        // up; ending the capture with the key still held reads as a fresh press.
        const bool now = s.unblocked[i] && !s.overlayKeys;
        // Both edges compare with last frame's state, so down must be overwritten after them.
        s.pressed[i] = now && !s.down[i];
        s.released[i] = !now && s.down[i];
        s.down[i] = now;
        s.tapped[i] = false;
    }
    auto held = [&](Key k) { return s.down[size_t(k)]; };
    float target = 0.0f;
    if (held(Key::D) || held(Key::Right)) target += 1.0f;
    if (held(Key::A) || held(Key::Left)) target -= 1.0f;
    // Keys win over the stick, which counts only past 0.19 and when the keys cancel out or are up.
    // A stick at 0.5 gives a target of 0.5, while the raw axis reads 1.
    if (target == 0.0f && std::abs(s.stickX) > 0.19f) target = s.stickX;
    s.axisRaw = target > 0 ? 1.0f : target < 0 ? -1.0f : 0.0f;

    const AxisSettings& a = s.settings;
    if (target != 0.0f) {
        // From axis 1 with left held, rise 3 and a 0.1 s frame, snap gives 0 and then -0.3;
        // without it the axis would only reach 0.7.
        if (a.snap && s.axis * target < 0.0f) s.axis = 0.0f;
        const float step = a.rise * deltaTime;
        s.axis = std::abs(target - s.axis) <= step ? target : s.axis + (target > s.axis ? step : -step);
    } else {
        const float step = a.fall * deltaTime;
        s.axis = std::abs(s.axis) <= step ? 0.0f : s.axis - (s.axis > 0 ? step : -step);
    }
}

// Also drops a running drag, the overlay's capture, and text and wheel steps not yet latched.
void Reset() { S() = State{}; }

}  // namespace Input
}  // namespace engine
