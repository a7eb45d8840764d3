#include "engine/input/InputScript.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/input/Input.h"
#include "engine/reflect/ReadContext.h"

namespace engine {
namespace {
using Json = nlohmann::ordered_json;

std::map<std::string, InputScript::Handler>& Handlers() {
    static std::map<std::string, InputScript::Handler> handlers = [] {
        std::map<std::string, InputScript::Handler> h;
        h["axis"] = {[](const Json& e) -> std::string {
                         return e["axis"].is_number() ? "" : "a number (-1, 0 or 1)";
                     },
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
                    [](const Json& e) { Input::TapKey(KeyFromName(e["key"].get<std::string>())); }};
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
    std::vector<Due> events;
    size_t next = 0;
};

void InputScript::RegisterHandler(const std::string& kind, Handler handler) { Handlers()[kind] = std::move(handler); }

InputScript::InputScript() : impl_(new Impl) {}
InputScript::~InputScript() { delete impl_; }

void InputScript::Load(const std::string& text, const std::string& file) {
    Json root;
    try {
        root = Json::parse(text, nullptr, true, true);
    } catch (const Json::parse_error& e) {
        throw LevelError(file + ": /: invalid JSON: " + e.what());
    }
    auto fail = [&](const std::string& pointer, const std::string& expected, const Json& got) {
        throw LevelError(file + ": " + pointer + ": expected " + expected + ", got " + Describe(got));
    };
    if (!root.is_array()) fail("/", "a list of events", root);
    impl_->events.clear();
    impl_->next = 0;
    for (size_t i = 0; i < root.size(); ++i) {
        const Json& e = root[i];
        const std::string at = "/" + std::to_string(i);
        if (!e.is_object()) fail(at, "an event object", e);
        if (!e.contains("t") || !e["t"].is_number()) fail(at + "/t", "a time in seconds", e.value("t", Json()));
        std::string kind;
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (it.key() == "t" || it.key() == "for") continue;
            if (!kind.empty() || !Handlers().count(it.key())) {
                std::string known;
                for (auto& [k, h] : Handlers()) known += (known.empty() ? "" : ", ") + k;
                fail(at + "/" + it.key(), "one event kind of " + known, it.value());
            }
            kind = it.key();
        }
        if (kind.empty()) fail(at, "an event kind besides \"t\"", e);
        const std::string problem = Handlers()[kind].check(e);
        if (!problem.empty()) fail(at + "/" + kind, problem, e[kind]);
        impl_->events.push_back({e["t"].get<float>(), kind, e});
    }
    std::stable_sort(impl_->events.begin(), impl_->events.end(), [](const Impl::Due& a, const Impl::Due& b) {
        return a.t < b.t;
    });
}

void InputScript::Apply(float time) {
    while (impl_->next < impl_->events.size() && impl_->events[impl_->next].t <= time + 1e-5f) {
        const Impl::Due& due = impl_->events[impl_->next++];
        Handlers()[due.kind].apply(due.event);
    }
}

bool InputScript::finished() const { return impl_->next >= impl_->events.size(); }

}  // namespace engine
