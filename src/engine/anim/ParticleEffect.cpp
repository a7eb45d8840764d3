/*
 * Emits particles from a scene object, moves them under gravity and queues them as billboards. The
 * first `alive_` entries of `pool_` are the live particles and the rest are free slots. On each
 * step Simulate moves the live ones, works out from bursts and rate how many are due and has Emit
 * fill free slots; Submit then reads the live entries without changing them. Play must size the
 * pool before it starts emission, so a changed maxParticles takes effect only when an effect that
 * is not emitting is played.
 */
#include "engine/anim/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/RenderQueue.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {
// A cycle this short or shorter still advances, so a looping effect cannot spin in one step.
constexpr float kShortestCycle = 1e-3f;
}  // namespace

float FloatRange::Draw() const { return min == max ? min : Random::Range(min, max); }

// One random value drives all four channels, so the result lies on the straight line between the
// two colours: red (1, 0, 0, 1) to yellow (1, 1, 0, 1) at 0.5 gives (1, 0.5, 0, 1).
Color ColorRange::Draw() const { return a == b ? a : a + (b - a) * Random::Value(); }

void FieldTraits<FloatRange>::Read(FloatRange& v, const Json& j, ReadContext& c) {
    if (j.is_number()) {
        if (!detail::IsFiniteFloat(j)) c.Fail("a finite number", j);
        v.min = v.max = j.get<float>();
        return;
    }
    if (!j.is_array() || j.size() != 2 || !detail::IsFiniteFloat(j[0]) || !detail::IsFiniteFloat(j[1]))
        c.Fail("a number or a range [min, max] of finite numbers", j);
    // Compared as doubles, before narrowing to float can make two different ends equal.
    if (j[0].get<double>() > j[1].get<double>()) c.Fail("a range [min, max] with min at most max", j);
    v.min = j[0].get<float>();
    v.max = j[1].get<float>();
}

Json FieldTraits<FloatRange>::Write(const FloatRange& v) {
    return v.min == v.max ? Json(v.min) : Json::array({v.min, v.max});
}

void FieldTraits<ColorRange>::Read(ColorRange& v, const Json& j, ReadContext& c) {
    // Two nested arrays mark a range; a single colour holds plain numbers and falls through to the
    // Vec4 read below.
    if (j.is_array() && j.size() == 2 && j[0].is_array() && j[1].is_array()) {
        {
            ReadContext::Step first(c, size_t(0));
            FieldTraits<Vec4>::Read(v.a, j[0], c);
        }
        ReadContext::Step second(c, size_t(1));
        FieldTraits<Vec4>::Read(v.b, j[1], c);
        return;
    }
    if (!j.is_array()) c.Fail("a colour [r, g, b, a] or a range of two colours", j);
    FieldTraits<Vec4>::Read(v.a, j, c);
    v.b = v.a;
}

Json FieldTraits<ColorRange>::Write(const ColorRange& v) {
    if (v.a == v.b) return FieldTraits<Vec4>::Write(v.a);
    return Json::array({FieldTraits<Vec4>::Write(v.a), FieldTraits<Vec4>::Write(v.b)});
}

void ParticleBurst::Describe(RecordDescription<ParticleBurst>& d) {
    d.Field("time", &ParticleBurst::time);
    d.Field("count", &ParticleBurst::count);
}

void ParticleEffect::Describe(Description<ParticleEffect>& d) {
    d.Field("duration", &ParticleEffect::duration);
    d.Field("looping", &ParticleEffect::looping);
    d.Field("playOnAwake", &ParticleEffect::playOnAwake);
    d.Field("startLifetime", &ParticleEffect::startLifetime);
    d.Field("startSpeed", &ParticleEffect::startSpeed);
    d.Field("startSize", &ParticleEffect::startSize);
    d.Field("startColor", &ParticleEffect::startColor);
    d.Field("sizeOverLifetime", &ParticleEffect::sizeOverLifetime);
    d.Field("alphaOverLifetime", &ParticleEffect::alphaOverLifetime);
    d.Field("rateOverTime", &ParticleEffect::rateOverTime);
    d.Field("emissionRateMultiplier", &ParticleEffect::emissionRateMultiplier);
    d.Field("bursts", &ParticleEffect::bursts);
    d.Field("gravity", &ParticleEffect::gravity);
    d.Field("shape", &ParticleEffect::shape);
    d.Field("radius", &ParticleEffect::radius);
    d.Field("angle", &ParticleEffect::angle);
    d.Field("blend", &ParticleEffect::blend);
    d.Field("texture", &ParticleEffect::texture);
    d.Field("maxParticles", &ParticleEffect::maxParticles);
    d.State("emitting", &ParticleEffect::emitting_);
    d.State("particles", &ParticleEffect::alive_);
    d.Operation("Play", &ParticleEffect::Play);
    d.Operation("Stop", &ParticleEffect::Stop);
    d.Operation("Clear", &ParticleEffect::Clear);
}

void ParticleEffect::EnsurePool() {
    const int capacity = std::clamp(maxParticles, 0, kCapacityLimit);
    if (capacity != maxParticles)
        Log::Error("ParticleEffect on '" + gameObject().name() + "': maxParticles " + std::to_string(maxParticles) +
                   " is outside 0.." + std::to_string(kCapacityLimit) + "; using " + std::to_string(capacity));
    // Written back, so the next Play does not log the same value again.
    maxParticles = capacity;
    // The room changes by the difference, which needs the old size and so comes before the resize:
    // going from 100 to 150 adds 50, going to 80 gives back 20.
    if (pool_.size() != size_t(capacity)) {
        // Each live particle is a billboard of the frame: the frame's lists keep room for them all.
        RenderQueue::AddRoom(0, long(capacity) - long(pool_.size()));
        pool_.resize(size_t(capacity));
    }
    alive_ = std::min(alive_, capacity);
}

// Does nothing while emitting, so a repeated call does not restart the cycle. After Stop it begins
// at time 0 with no debt, and particles still alive stay.
void ParticleEffect::Play() {
    if (emitting_) return;
    EnsurePool();
    emitting_ = true;
    time_ = 0.0f;
    emitDebt_ = 0.0f;
}

// Ends emission only; live particles keep moving until their lifetime is over.
void ParticleEffect::Stop() { emitting_ = false; }

void ParticleEffect::Clear() { alive_ = 0; }

void ParticleEffect::Emit(int count) {
    // What does not fit is dropped, not postponed: with 95 of 100 slots in use, a request for 20
    // emits 5.
    count = std::min(count, int(pool_.size()) - alive_);
    if (count <= 0) return;
    const Vec3 origin = transform().position();
    const Quat rotation = transform().rotation();
    // The tangent grows without bound towards 90 degrees, hence the limit of 89.
    const float spread = std::tan(std::clamp(angle, 0.0f, 89.0f) * kDeg2Rad);
    for (int i = 0; i < count; ++i) {
        Vec3 direction, offset(0.0f);
        if (shape == ParticleShape::Sphere) {
            // A uniform z with a uniform angle spreads directions evenly over the sphere; two
            // uniform angles would crowd the poles.
            const float z = Random::Range(-1.0f, 1.0f);
            const float phi = Random::Range(0.0f, 2.0f * kPi);
            const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            direction = Vec3(r * std::cos(phi), r * std::sin(phi), z);
            // The cube root fills the volume evenly: half of the particles start beyond about 0.79
            // of the radius, as half of the volume lies there.
            if (radius > 0.0f) offset = direction * (radius * std::cbrt(Random::Value()));
        } else {
            // Particles from the base's rim leave at the cone's edge, those from its middle straight on.
            const Vec2 q = Random::InsideUnitCircle();
            direction = glm::normalize(Vec3(q * spread, 1.0f));
            offset = Vec3(q * radius, 0.0f);
        }
        Particle& p = pool_[size_t(alive_++)];
        p.position = origin + rotation * offset;
        p.velocity = rotation * direction * startSpeed.Draw();
        p.age = 0.0f;
        p.lifetime = startLifetime.Draw();
        p.size = startSize.Draw();
        p.color = startColor.Draw();
    }
}

void ParticleEffect::Simulate(float deltaTime) {
    if (!emitting_ && alive_ == 0) return;
    const Vec3 fall(0.0f, -gravity * deltaTime, 0.0f);
    for (int i = 0; i < alive_;) {
        Particle& p = pool_[size_t(i)];
        p.age += deltaTime;
        if (p.age >= p.lifetime) {
            // The last live particle fills the gap and `i` stays put, because that one has not
            // been aged in this step yet. Order in the pool is not kept.
            p = pool_[size_t(--alive_)];
            continue;
        }
        p.velocity += fall;
        p.position += p.velocity * deltaTime;
        ++i;
    }
    if (!emitting_) return;

    const float cycle = std::max(duration, kShortestCycle);
    float start = time_, end = time_ + deltaTime, emittingFor = 0.0f;
    int count = 0;
    // Splits the step at cycle ends. With a looping cycle of 1, time 0.9 and a step of 1.3, the
    // windows are 0.9 to 1, 0 to 1 and 0 to 0.2; emittingFor sums to 1.3 and the clock ends at
    // 0.2.
    for (;;) {
        const float stop = std::min(end, cycle);
        // A burst at the very end belongs to the last pass of a one-shot effect; a looping one
        // fires it as time 0 of the next cycle instead, so it never fires twice.
        const bool lastPass = end >= cycle && !looping;
        for (const ParticleBurst& b : bursts)
            // Saturating: no burst adds more than the pool could ever hold, so the sum cannot wrap.
            if (b.time >= start && (b.time < stop || (lastPass && b.time == cycle)))
                count = std::min(count + std::clamp(b.count, 0, kCapacityLimit), kCapacityLimit);
        emittingFor += stop - start;
        if (end < cycle) {
            time_ = end;
            break;
        }
        if (!looping) {
            // Only later steps stop emitting; what this last window owes is still emitted below.
            emitting_ = false;
            time_ = cycle;
            break;
        }
        start = 0.0f;
        end -= cycle;
    }
    // Carries fractions between steps: at 10 per second and steps of 0.016 s each adds 0.16, so
    // the seventh reaches 1.12, emits one and keeps 0.12.
    emitDebt_ += rateOverTime * emissionRateMultiplier * emittingFor;
    // Written as a negation so that NaN, which fails every comparison, is reset along with
    // negative debt.
    if (!(emitDebt_ >= 0.0f)) emitDebt_ = 0.0f;
    const float owed = std::floor(std::min(emitDebt_, float(kCapacityLimit)));
    emitDebt_ -= owed;
    Emit(int(std::min(float(count) + owed, float(kCapacityLimit))));
}

void ParticleEffect::Submit() const {
    const bool additive = blend == ParticleBlend::Additive;
    for (int i = 0; i < alive_; ++i) {
        const Particle& p = pool_[size_t(i)];
        // A lifetime of 0 counts as fully aged, which avoids dividing 0 by 0 for a particle just
        // emitted.
        const float life = p.lifetime > 0.0f ? p.age / p.lifetime : 1.0f;
        Billboard b;
        b.position = p.position;
        b.size = p.size * (sizeOverLifetime.empty() ? 1.0f : sizeOverLifetime.Evaluate(life));
        b.color = p.color;
        if (!alphaOverLifetime.empty()) b.color.a *= alphaOverLifetime.Evaluate(life);
        b.texture = texture.get();
        b.additive = additive;
        if (b.size > 0.0f && b.color.a > 0.0f) RenderQueue::Submit(b);
    }
}

void ParticleEffect::SimulateAll(float deltaTime) {
    for (ParticleEffect* e : Scene::All<ParticleEffect>(ComponentFilter::ActiveAndEnabled)) e->Simulate(deltaTime);
}

void ParticleEffect::SubmitAll() {
    for (const ParticleEffect* e : Scene::All<ParticleEffect>(ComponentFilter::ActiveAndEnabled))
        if (e->alive_ > 0) e->Submit();
}

void ParticleEffect::OnCreate() { EnsurePool(); }

// Returns the sum of all the differences EnsurePool added, which is the current pool size.
ParticleEffect::~ParticleEffect() { RenderQueue::AddRoom(0, -long(pool_.size())); }

void ParticleEffect::OnEnable() {
    if (playOnAwake) Play();
}

// Unlike Stop, this also drops the live particles, so enabling again starts with none.
void ParticleEffect::OnDisable() {
    emitting_ = false;
    alive_ = 0;
}

}  // namespace engine
