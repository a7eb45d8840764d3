// The balance report of one run: it watches the scene at the end of every frame and keeps the
// run's timeline (distance, fire rate, range, diamonds), the gates met and taken, bottles,
// cups, pain and the end wall's boxes line by line. Any run can keep one, with the bot or not.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace game {

class RunReport {
public:
    /// Seconds of game time between two timeline samples.
    static constexpr float kSampleEvery = 0.25f;

    RunReport();
    /// Call at the end of every frame.
    void Frame();
    /// The report as JSON, read from the scene as it stands now (call after the last frame).
    nlohmann::ordered_json Finish(const std::string& level, std::optional<uint64_t> seed, bool bot) const;

private:
    struct Sample {
        float t, distance, rate, range;
        int diamonds;
    };
    struct Gate {
        uint64_t id;
        float t, z;
        int kind;
        int value;  ///< as the gate shows it: ten times its rate
        bool taken;
    };
    struct Tracked {
        uint64_t id;
        bool flag;
    };
    /// Counts a flag's rises and falls per object (a bottle filling, a cup shown or hidden).
    static void Follow(std::vector<Tracked>& tracked, uint64_t id, bool flag, int& rises, int* falls);

    std::vector<Sample> timeline_;
    std::vector<Gate> ahead_, met_;
    std::vector<Tracked> filled_, released_, cups_;
    int bottlesFilled_ = 0, bottlesCollected_ = 0, cupsPlaced_ = 0, cupsRemoved_ = 0;
    float nextSample_ = 0.0f;
    bool started_ = false;
    float startZ_ = 0.0f;
    std::optional<float> endedAt_;
};

}  // namespace game
