/*
 * Reads a list of timed input events and feeds them to the input state as their times come up. A
 * shared table maps each event kind to a handler that checks and applies it. Load checks every
 * event through that table, so a bad one throws there and Apply runs without checks. The accepted
 * events are sorted by time, and Apply walks that queue once from front to back. Frame times, seed
 * and screen size are kept for the caller as recorded facts.
 */
#include "engine/input/InputScript.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/reflect/JsonText.h"
#include "engine/reflect/ReadContext.h"

namespace engine {
namespace {
using Json = nlohmann::ordered_json;

/// A number that a float holds without turning into infinity.
bool IsFinite(const Json& j) { return j.is_number() && std::abs(j.get<double>()) <= double(FLT_MAX); }
// Tests the array and its size before touching an element; ToVec2 relies on this having passed.
bool IsPair(const Json& j) { return j.is_array() && j.size() == 2 && IsFinite(j[0]) && IsFinite(j[1]); }
Vec2 ToVec2(const Json& j) { return {j[0].get<float>(), j[1].get<float>()}; }

// Built on first use and shared by every script. A check returns "" when the value is fine,
// otherwise the words that follow "expected" in the error; apply runs only on events that passed,
// so it reads fields without testing them.
std::map<std::string, InputScript::Handler>& Handlers() {
    static std::map<std::string, InputScript::Handler> handlers = [] {
        std::map<std::string, InputScript::Handler> h;
        // Only the sign counts once applied: 0.3 holds D just as 1 does, and 0 lets both keys go.
        h["axis"] = {[](const Json& e) -> std::string { return IsFinite(e["axis"]) ? "" : "a number (-1, 0 or 1)"; },
                     [](const Json& e) {
                         // Holds the key of that direction so the axis ramps as for a player.
                         const float v = e["axis"].get<float>();
                         Input::SetKeyState(Key::D, v > 0.0f);
                         Input::SetKeyState(Key::A, v < 0.0f);
                     }};
        h["key"] = {[](const Json& e) -> std::string {
                        return e["key"].is_string() && KeyFromName(e["key"].get<std::string>()) != Key::Count
                                   ? ""
                                   : "a key name (A, D, Left, Right, Up, Down, C, Space, Escape, Return)";
                    },
                    [](const Json& e) {
                        // Without "down" a press and release; with it the key is held or let go.
                        const Key key = KeyFromName(e["key"].get<std::string>());
                        if (e.contains("down"))
                            Input::SetKeyState(key, e["down"].get<bool>());
                        else
                            Input::TapKey(key);
                    },
                    {{"down", [](const Json& v) -> std::string { return v.is_boolean() ? "" : "true or false"; }}}};
        h["touch"] = {
            [](const Json& e) -> std::string { return IsPair(e["touch"]) ? "" : "a screen point [x, y] in pixels"; },
            [](const Json& e) {
                // Events without a finger share one id, so a second one moves the same touch until
                // an event with "up" lifts it.
                const long long finger = e.value("finger", Input::kTouchFingerId);
                Input::SetFinger(finger, !e.value("up", false), ToVec2(e["touch"]));
            },
            {{"finger", [](const Json& v) -> std::string { return v.is_number_integer() ? "" : "a finger id"; }},
             {"up", [](const Json& v) -> std::string { return v.is_boolean() ? "" : "true or false"; }}}};
        h["stick"] = {[](const Json& e) -> std::string {
                          return IsFinite(e["stick"]) && std::abs(e["stick"].get<double>()) <= 1.0
                                     ? ""
                                     : "a stick x from -1 to 1";
                      },
                      [](const Json& e) { Input::SetStickX(e["stick"].get<float>()); }};
        // A recording's own facts: the runner reads them at load, so applying them is nothing
        // but a resize, which a window may also do in the middle of a run.
        h["dt"] = {[](const Json& e) -> std::string {
                       return IsFinite(e["dt"]) && e["dt"].get<double>() >= 0.0 && e["dt"].get<double>() <= 1.0
                                  ? ""
                                  : "a frame time in seconds from 0 to 1";
                   },
                   [](const Json&) {}};
        h["seed"] = {[](const Json& e) -> std::string {
                         return e["seed"].is_number_unsigned() ? "" : "a seed (a whole number, 0 or more)";
                     },
                     [](const Json&) {}};
        h["screen"] = {[](const Json& e) -> std::string {
                           const Json& v = e["screen"];
                           const auto side = [](const Json& n) {
                               return n.is_number_integer() && n.get<long long>() >= 64 && n.get<long long>() <= 8192;
                           };
                           return v.is_array() && v.size() == 2 && side(v[0]) && side(v[1])
                                      ? ""
                                      : "a screen size [width, height], each 64..8192 pixels";
                       },
                       [](const Json& e) { Screen::SetSize(e["screen"][0].get<int>(), e["screen"][1].get<int>()); }};
        h["drag"] = {
            [](const Json& e) -> std::string {
                return IsPair(e["drag"]) ? "" : "a movement [dx, dy] in screen pixels";
            },
            [](const Json& e) {
                // Without "at" a drag starts at the screen centre, where a player's thumb rests.
                const Vec2 start =
                    e.contains("at") ? ToVec2(e["at"]) : Vec2(float(Screen::Width()), float(Screen::Height())) * 0.5f;
                // Without "for" the duration is 0: the finger goes down in one frame and makes the
                // whole movement in the next.
                Input::Drag(start, ToVec2(e["drag"]), e.value("for", 0.0f));
            },
            {{"for",
              [](const Json& v) -> std::string {
                  return IsFinite(v) && v.get<double>() >= 0.0 ? "" : "a duration in seconds (0 or more)";
              }},
             {"at", [](const Json& v) -> std::string { return IsPair(v) ? "" : "a screen point [x, y] in pixels"; }}}};
        return h;
    }();
    return handlers;
}
}  // namespace

struct InputScript::Impl {
    struct Due {
        float t;
        std::string kind;
        Json event;
    };
    // Sorted by t once Load returns; entries before next have been applied already.
    std::vector<Due> events;
    size_t next = 0;
    Recorded recorded;
};

// A kind already in the table is replaced. A new kind must be registered before Load, which
// rejects events whose kind it does not find.
void InputScript::RegisterHandler(const std::string& kind, Handler handler) { Handlers()[kind] = std::move(handler); }

InputScript::InputScript() : impl_(new Impl) {}
InputScript::~InputScript() { delete impl_; }

// A text that is not a list throws before the old events are cleared; a bad event throws after, so
// the previous script is gone by then.
void InputScript::Load(const std::string& text, const std::string& file) {
    const Json root = ParseJson(text, file);
    // Throws in every case, so the code after a call can count on the check having held. The
    // pointer names the place, such as "/3/t" for the time of the fourth event.
    auto fail = [&](const std::string& pointer, const std::string& expected, const Json& got) {
        throw LevelError(ShownPath(file) + ": " + pointer + ": expected " + expected + ", got " + Describe(got));
    };
    if (!root.is_array()) fail("/", "a list of events", root);
    impl_->events.clear();
    impl_->next = 0;
    impl_->recorded = {};
    for (size_t i = 0; i < root.size(); ++i) {
        const Json& e = root[i];
        // Appended rather than "/" + ...: GCC 12 warns falsely (-Wrestrict) on that form at -O2.
        std::string at = "/";
        at += std::to_string(i);
        if (!e.is_object()) fail(at, "an event object", e);
        if (!e.contains("t") || !IsFinite(e["t"])) fail(at + "/t", "a time in seconds", e.value("t", Json()));
        std::string kind;
        // The first pass finds the one key that names a kind and leaves unknown keys for the
        // second. In {"t": 1, "key": "A", "down": true} the kind is "key", and "down" is later
        // matched as its option.
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (it.key() == "t" || !Handlers().count(it.key())) continue;
            if (!kind.empty())
                fail(at + "/" + it.key(), "one event kind, not both \"" + kind + "\" and this", it.value());
            kind = it.key();
        }
        if (kind.empty()) {
            std::string known;
            for (auto& [k, h] : Handlers()) known += (known.empty() ? "" : ", ") + k;
            fail(at, "an event of one kind of " + known, e);
        }
        const Handler& handler = Handlers()[kind];
        // Every key left over must be an option of this kind, so a misspelt option is reported
        // instead of being ignored.
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (it.key() == "t" || it.key() == kind) continue;
            const Handler::Option* option = nullptr;
            std::string allowed;
            for (const Handler::Option& o : handler.options) {
                if (o.key == it.key()) option = &o;
                allowed += (allowed.empty() ? "" : ", ") + o.key;
            }
            if (!option)
                throw LevelError(ShownPath(file) + ": " + at + "/" + Abridged(PointerToken(it.key())) +
                                 ": unexpected key " + Quoted(it.key()) + " of a " + kind + " event" +
                                 (allowed.empty() ? "" : " (expected " + allowed + ")"));
            const std::string problem = option->check(it.value());
            if (!problem.empty()) fail(at + "/" + Abridged(PointerToken(it.key())), problem, it.value());
        }
        const std::string problem = handler.check(e);
        if (!problem.empty()) fail(at + "/" + kind, problem, e[kind]);
        // Frame times stay in file order and never enter the queue, so their t plays no part
        // beyond its check.
        if (kind == "dt") {
            impl_->recorded.frameTimes.push_back(e["dt"].get<float>());
            continue;
        }
        if (kind == "seed" && !impl_->recorded.seed) impl_->recorded.seed = e["seed"].get<unsigned long long>();
        // Width 0 means no size has been recorded, so the first screen event wins; every one is
        // still queued and resizes when its time comes.
        if (kind == "screen" && impl_->recorded.screenWidth == 0) {
            impl_->recorded.screenWidth = e["screen"][0].get<int>();
            impl_->recorded.screenHeight = e["screen"][1].get<int>();
        }
        impl_->events.push_back({e["t"].get<float>(), kind, e});
    }
    // Stable, so events with equal times keep their file order: a key's down and up at the same t
    // must not swap.
    std::stable_sort(impl_->events.begin(), impl_->events.end(),
                     [](const Impl::Due& a, const Impl::Due& b) { return a.t < b.t; });
}

void InputScript::Apply(float time) {
    // Each event is applied once, and after a long frame all those due run together. The tolerance
    // lets an event at 0.5 run when summed frame times give 0.499995.
    while (impl_->next < impl_->events.size() && impl_->events[impl_->next].t <= time + 1e-5f) {
        const Impl::Due& due = impl_->events[impl_->next++];
        Handlers()[due.kind].apply(due.event);
    }
}

// A script with no queued events, even one holding only frame times, is finished from the start.
bool InputScript::finished() const { return impl_->next >= impl_->events.size(); }

const InputScript::Recorded& InputScript::recorded() const { return impl_->recorded; }

}  // namespace engine
