// A burst or stream of camera-facing particles from a pool of fixed capacity: emission over
// time (scaled by an emission rate multiplier) and in bursts, from a sphere or a cone, with
// gravity, drawn as billboards. Particles live in world space, so moving the effect leaves
// those already out where they are. Simulated in FramePhase::Animation, submitted to the
// RenderQueue in FramePhase::Render; nothing allocates after the pool is made at creation.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/reflect/Record.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

namespace engine {

/// A value drawn uniformly between min and max for each particle. In files: a number, or [min, max].
struct FloatRange {
    float min = 0.0f;
    float max = 0.0f;
    float Draw() const;
};

/// A colour drawn between two colours for each particle. In files: a colour, or [colour, colour].
struct ColorRange {
    Color a{1.0f};
    Color b{1.0f};
    Color Draw() const;
};

/// `count` particles at `time` seconds into each cycle. In files: {"time": 0, "count": 12}.
struct ParticleBurst {
    float time = 0.0f;
    int count = 10;
    static void Describe(RecordDescription<ParticleBurst>& d);
};

enum class ParticleShape { Sphere, Cone };
enum class ParticleBlend { Alpha, Additive };

template <>
struct EnumNames<ParticleShape> {
    static constexpr std::array<std::string_view, 2> names{"Sphere", "Cone"};
};
template <>
struct EnumNames<ParticleBlend> {
    static constexpr std::array<std::string_view, 2> names{"Alpha", "Additive"};
};

template <>
struct FieldTraits<FloatRange> {
    static void Read(FloatRange& v, const Json& j, ReadContext& c);
    static Json Write(const FloatRange& v);
};
template <>
struct FieldTraits<ColorRange> {
    static void Read(ColorRange& v, const Json& j, ReadContext& c);
    static Json Write(const ColorRange& v);
};

class ParticleEffect final : public Component {
public:
    static void Describe(Description<ParticleEffect>& d);

    /// Most particles alive at once; the pool is made at creation, emission beyond it is dropped.
    static constexpr int kCapacityLimit = 10000;

    /// Seconds of emission per cycle.
    float duration = 1.0f;
    /// Starts a new cycle (bursts again) at the end of each; never stops emitting by itself.
    bool looping = false;
    /// Plays when the object becomes active (or the component enabled).
    bool playOnAwake = true;

    FloatRange startLifetime{1.0f, 1.0f};  ///< seconds
    FloatRange startSpeed{2.0f, 2.0f};     ///< units per second, away from the shape
    FloatRange startSize{0.2f, 0.2f};      ///< world units, full width
    ColorRange startColor;
    /// Size factor over a particle's life (0..1); empty: constant.
    Curve sizeOverLifetime;
    /// Alpha factor over a particle's life (0..1); empty: constant.
    Curve alphaOverLifetime;

    /// Particles per second before the multiplier.
    float rateOverTime = 10.0f;
    /// Scales rateOverTime (not bursts); the effect pools of the game set it per spawn.
    float emissionRateMultiplier = 1.0f;
    std::vector<ParticleBurst> bursts;

    /// Downward acceleration along world -Y, units per second squared.
    float gravity = 0.0f;
    /// Sphere: outward in every direction. Cone: along the object's +Z, spread by `angle`.
    ParticleShape shape = ParticleShape::Cone;
    /// Sphere radius, or the radius of the cone's base; 0 emits from a point.
    float radius = 0.0f;
    /// Half-angle of the cone in degrees.
    float angle = 25.0f;

    ParticleBlend blend = ParticleBlend::Alpha;
    /// Null: a soft round dot.
    std::shared_ptr<Texture> texture;
    int maxParticles = 100;

    /// Starts a cycle at time 0 unless the effect is emitting already.
    void Play();
    /// Stops emitting; particles out keep living their lifetimes.
    void Stop();
    /// Removes every particle (emission goes on if it was on).
    void Clear();
    /// Emitting, or any particle still alive.
    bool IsPlaying() const { return emitting_ || alive_ > 0; }
    bool IsEmitting() const { return emitting_; }
    int ParticleCount() const { return alive_; }
    float EmissionRateMultiplier() const { return emissionRateMultiplier; }
    void SetEmissionRateMultiplier(float multiplier) { emissionRateMultiplier = multiplier; }

    /// One step: particles age, fall and move, then new ones are emitted.
    void Simulate(float deltaTime);
    /// Submits one billboard per live particle.
    void Submit() const;
    /// Every enabled effect on an active object.
    static void SimulateAll(float deltaTime);
    static void SubmitAll();

    ~ParticleEffect() override;
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Particle {
        Vec3 position{0.0f};
        Vec3 velocity{0.0f};
        float age = 0.0f;
        float lifetime = 1.0f;
        float size = 1.0f;
        Color color{1.0f};
    };
    void EnsurePool();
    void Emit(int count);

    std::vector<Particle> pool_;
    int alive_ = 0;
    bool emitting_ = false;
    float time_ = 0.0f;      // seconds into the current cycle
    float emitDebt_ = 0.0f;  // fractional particles owed by the rate
};

}  // namespace engine
