// A player for automated runs: it looks at what the screen shows (where the avatar, the gates,
// the bottles, the cup spots and the chest boxes are, and what their labels say) and moves one
// finger through the input module, so it steers exactly as a thumb would. Its choices depend on
// the scene and its seed only, so a seeded run with the bot plays the same every time.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class SceneObject;
}

namespace game {

/// Tuning of the bot's thumb; the defaults suit the default level.
struct PlayBotSettings {
    /// Finger pixels per frame for each world unit between where the avatar is and where it
    /// should be, and the pixels taken off for each unit per second it already moves.
    float pixelsPerUnit = 60.0f;
    float dampingPixels = 5.0f;
    /// The largest finger movement in one frame, in pixels.
    float maxStepPixels = 40.0f;
    /// Gates and bottles nearer than this ahead are considered, in world units.
    float lookAhead = 22.0f;
    /// The end wall is aimed at from this far.
    float wallLookAhead = 60.0f;
};

class PlayBot {
public:
    /// The finger id the bot's touches carry.
    static constexpr long long kFingerId = -7;

    explicit PlayBot(uint64_t seed, PlayBotSettings settings = {});

    /// Call once per frame, before input is sampled: reads the scene as it was last drawn and
    /// moves the finger.
    void Frame();

    /// Where the bot steers to this frame, in world x (for the report and tests).
    float targetX() const { return targetX_; }

private:
    struct Seen {
        uint64_t id = 0;
        float x = 0.0f;
        float vx = 0.0f;
    };
    /// Sideways speed of an object since the last frame, from the positions the bot remembers.
    float SidewaysSpeed(const engine::SceneObject& object, float x, float dt);
    float TrackTarget(engine::Vec3 avatar, float forwardSpeed);
    bool StationTarget(engine::Vec3 avatar, float& target, float& steered);
    void Steer(float error, float velocity);
    double Draw();

    PlayBotSettings settings_;
    uint64_t rng_;
    float targetX_ = 0.0f;
    // The finger: down or not, and where.
    bool fingerDown_ = false;
    engine::Vec2 finger_{0.0f};
    // What the steered object (the avatar, or the hand at a station) did last frame.
    bool haveLast_ = false;
    bool lastAtStation_ = false;
    engine::Vec3 last_{0.0f};
    float lastTime_ = 0.0f;
    // The end wall's column once chosen, kept unless another one becomes clearly weaker.
    float wallColumn_ = 0.0f;
    bool wallChosen_ = false;
    std::vector<Seen> seen_, seenNext_;
};

}  // namespace game
