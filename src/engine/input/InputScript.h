// A timed list of input events for headless play, e.g.
// [{"t": 0.5, "axis": 1}, {"t": 1.0, "axis": 0}, {"t": 2, "drag": [40, 0], "for": 0.3}, {"t": 9, "key": "C"}].
// Events apply at the first frame whose time reaches `t`. A recording (InputRecorder) adds what
// replays a window run exactly: each frame's "dt", the "seed" and "screen" it ran with, held keys
// ({"key": "D", "down": true}), "touch" points of each finger and the gamepad "stick".
#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class InputScript {
public:
    /// Handles one event kind (the input module registers "axis", "key" and "drag"; others add
    /// theirs). `apply` runs when the event is due; `check` validates it at load and returns what
    /// was expected when it is malformed ("" when fine).
    struct Handler {
        std::function<std::string(const nlohmann::ordered_json& event)> check;
        std::function<void(const nlohmann::ordered_json& event)> apply;
        /// Keys an event of this kind may carry besides "t" and its kind (a drag's "for" and
        /// "at"), each with a check of its value that works like `check`.
        struct Option {
            std::string key;
            std::function<std::string(const nlohmann::ordered_json& value)> check;
        };
        std::vector<Option> options = {};
    };
    static void RegisterHandler(const std::string& kind, Handler handler);

    InputScript();
    ~InputScript();
    /// Parses a script; throws LevelError ("file: /3/axis: expected ...").
    void Load(const std::string& text, const std::string& file);
    /// Applies every event due by `time` (call once per frame, before input is sampled).
    void Apply(float time);
    bool finished() const;

    /// What a recording says about its run besides input; empty for a hand-written script.
    struct Recorded {
        std::optional<unsigned long long> seed;
        int screenWidth = 0;  ///< 0: no screen size recorded
        int screenHeight = 0;
        /// Each frame's delta time in seconds, in frame order.
        std::vector<float> frameTimes;
    };
    const Recorded& recorded() const;

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace engine
