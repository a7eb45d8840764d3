#include "engine/audio/Mixer.h"

#include <cmath>
#include <limits>

namespace engine {
namespace {
/// Gain the limiter aims the loudest sample at; the soft clip above it never reaches 1.
constexpr float kCeiling = 0.9f;

float SoftClip(float x) {
    const float a = std::fabs(x);
    if (a <= 0.5f) return x;
    // Above half scale a tanh knee bends toward 1 but never reaches it.
    const float bent = 0.5f + 0.5f * std::tanh((a - 0.5f) * 2.0f);
    return std::copysign(std::fmin(bent, 0.999f), x);
}
}  // namespace

bool Mixer::Push(const Command& c) {
    const uint32_t head = head_.load(std::memory_order_relaxed);
    const uint32_t next = (head + 1) % kQueueSize;
    if (next == tail_.load(std::memory_order_acquire)) return false;
    queue_[head] = c;
    head_.store(next, std::memory_order_release);
    return true;
}

bool Mixer::Play(const PlayRequest& request) {
    if (!request.clip || request.clip->FrameCount() == 0) return false;
    Command c;
    c.kind = Command::Kind::Play;
    c.play = request;
    return Push(c);
}

bool Mixer::Stop(uint32_t id) {
    Command c;
    c.kind = Command::Kind::Stop;
    c.play.id = id;
    return Push(c);
}

bool Mixer::StopAll() {
    Command c;
    c.kind = Command::Kind::StopAll;
    return Push(c);
}

bool Mixer::Restart() {
    Command c;
    c.kind = Command::Kind::Restart;
    return Push(c);
}

void Mixer::Start(const PlayRequest& r) {
    // A free voice, else the oldest of the lowest priority, if that is not above the new one.
    int chosen = -1;
    for (int i = 0; i < kVoices && chosen < 0; ++i)
        if (!voices_[i].clip) chosen = i;
    if (chosen < 0) {
        for (int i = 0; i < kVoices; ++i) {
            const Voice& v = voices_[i];
            if (chosen < 0 || v.priority < voices_[chosen].priority ||
                (v.priority == voices_[chosen].priority && v.started < voices_[chosen].started))
                chosen = i;
        }
        if (voices_[chosen].priority > r.priority) return;
    }
    Voice& v = voices_[chosen];
    v.clip = r.clip;
    v.position = 0.0;
    const float pitch = std::isfinite(r.pitch) ? std::fmax(0.01f, std::fmin(r.pitch, 16.0f)) : 1.0f;
    v.step = double(pitch) * r.clip->sampleRate / sampleRate_;
    const float gain = std::isfinite(r.gain) ? std::fmax(0.0f, r.gain) : 0.0f;
    const float pan = std::isfinite(r.pan) ? std::fmax(-1.0f, std::fmin(r.pan, 1.0f)) : 0.0f;
    // Equal power: a sound keeps its loudness as it moves across.
    const float angle = (pan + 1.0f) * 0.25f * 3.14159265f;
    v.left = gain * std::cos(angle) * 1.41421356f;
    v.right = gain * std::sin(angle) * 1.41421356f;
    v.priority = r.priority;
    v.started = ++startCounter_;
    voiceIds_[chosen] = r.id;
}

void Mixer::Apply(const Command& c) {
    switch (c.kind) {
        case Command::Kind::Play:
            Start(c.play);
            break;
        case Command::Kind::Stop:
            for (int i = 0; i < kVoices; ++i)
                if (voices_[i].clip && voiceIds_[i] == c.play.id && c.play.id != 0) Free(i);
            break;
        case Command::Kind::StopAll:
            for (int i = 0; i < kVoices; ++i) Free(i);
            break;
        case Command::Kind::Restart:
            for (int i = 0; i < kVoices; ++i) Free(i);
            limiterGain_ = 1.0f;
            break;
    }
}

void Mixer::Free(int voice) {
    voices_[voice].clip = nullptr;
    voiceIds_[voice] = 0;
}

void Mixer::ApplyQueued() {
    uint32_t tail = tail_.load(std::memory_order_relaxed);
    while (tail != head_.load(std::memory_order_acquire)) {
        Apply(queue_[tail]);
        tail = (tail + 1) % kQueueSize;
        tail_.store(tail, std::memory_order_release);
    }
}

double Mixer::PositionAfter(double position, double step, int64_t frames) {
    double p = position;
    int64_t n = frames;
    // Off the finite range, or stepping by next to nothing or backwards, there is no grid to
    // reason about; the plain sums are then the answer.
    const bool regular = std::isfinite(p) && p >= 0.0 && std::isfinite(step) && step > 1e-200;
    while (n > 0 && !regular) {
        p += step;
        --n;
    }
    while (n > 0) {
        if (p == 0.0 || n < 4) {
            p += step;
            --n;
            continue;
        }
        // Between two powers of two every double lies on one grid, so while the sums stay
        // below the next power each one rounds `step` to that grid the same way and adds the
        // same amount: n additions are one multiplication. Only a step that falls exactly
        // half way between two grid points rounds by the parity of the sum; those add one by one.
        int exponent = 0;
        std::frexp(p, &exponent);
        const double top = std::ldexp(1.0, exponent);
        const double spacing = std::ldexp(1.0, exponent - std::numeric_limits<double>::digits);
        const double sum = p + step;
        if (sum >= top) {
            p = sum;
            --n;
            continue;
        }
        const double added = sum - p;
        if (std::fabs(step - added) == spacing * 0.5) {
            p = sum;
            --n;
            continue;
        }
        if (added == 0.0) return p;
        // Each sum p + k * added + step stays below top - spacing / 2, so it rounds inside this grid.
        double k = std::fmin(std::floor((top - spacing - p) / added), double(n));
        while (k > 0.0 && p + k * added >= top - spacing) k -= 1.0;
        if (k < 1.0) {
            p = sum;
            --n;
            continue;
        }
        p += k * added;
        n -= int64_t(k);
    }
    return p;
}

void Mixer::Advance(int frames) {
    ApplyQueued();
    if (frames <= 0) return;
    for (int n = 0; n < kVoices; ++n) {
        Voice& v = voices_[n];
        if (!v.clip) continue;
        const size_t count = v.clip->FrameCount();
        // Render checks each frame's position before it mixes that frame, and positions only
        // grow: the voice ends in this block exactly when its last frame starts past the clip.
        const double last = PositionAfter(v.position, v.step, frames - 1);
        if (size_t(last) >= count)
            Free(n);
        else
            v.position = last + v.step;
    }
}

void Mixer::Render(float* out, int frames) {
    ApplyQueued();
    for (int i = 0; i < frames * 2; ++i) out[i] = 0.0f;
    for (int n = 0; n < kVoices; ++n) {
        Voice& v = voices_[n];
        if (!v.clip) continue;
        const SoundClip& clip = *v.clip;
        const size_t count = clip.FrameCount();
        const float* s = clip.samples.data();
        const bool stereo = clip.channels == 2;
        for (int i = 0; i < frames; ++i) {
            const size_t at = size_t(v.position);
            if (at >= count) {
                Free(n);
                break;
            }
            const float frac = float(v.position - double(at));
            const size_t next = at + 1 < count ? at + 1 : at;
            float l, r;
            if (stereo) {
                l = s[at * 2] + (s[next * 2] - s[at * 2]) * frac;
                r = s[at * 2 + 1] + (s[next * 2 + 1] - s[at * 2 + 1]) * frac;
            } else {
                l = r = s[at] + (s[next] - s[at]) * frac;
            }
            out[i * 2] += l * v.left;
            out[i * 2 + 1] += r * v.right;
            v.position += v.step;
        }
    }
    const float master = MasterGain();
    // Release of the limiter: about 80 ms back to full gain at 48 kHz.
    const float release = 1.0f - std::exp(-1.0f / (0.08f * float(sampleRate_)));
    for (int i = 0; i < frames; ++i) {
        float l = out[i * 2] * master, r = out[i * 2 + 1] * master;
        if (!std::isfinite(l)) l = 0.0f;
        if (!std::isfinite(r)) r = 0.0f;
        const float peak = std::fmax(std::fabs(l), std::fabs(r));
        // Instant attack, so no sample gets past the ceiling; slow release, so no pumping.
        if (peak * limiterGain_ > kCeiling)
            limiterGain_ = kCeiling / peak;
        else
            limiterGain_ += (1.0f - limiterGain_) * release;
        if (!std::isfinite(limiterGain_)) limiterGain_ = 1.0f;
        out[i * 2] = SoftClip(l * limiterGain_);
        out[i * 2 + 1] = SoftClip(r * limiterGain_);
    }
}

int Mixer::PlayingVoices() const {
    int n = 0;
    for (const Voice& v : voices_) n += v.clip != nullptr;
    return n;
}

}  // namespace engine
