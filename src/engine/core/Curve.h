// A designer curve: keys (time, value, in-tangent, out-tangent), cubic Hermite between keys,
// holding the first / last value outside them.
#pragma once

#include <vector>

namespace engine {

struct CurveKey {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
    bool operator==(const CurveKey&) const = default;
};

class Curve {
public:
    Curve() = default;
    /// Keys are sorted by time.
    explicit Curve(std::vector<CurveKey> keys);
    /// A straight line from (0, a) to (1, b).
    static Curve Linear(float a, float b);

    /// 0 for a curve without keys.
    float Evaluate(float t) const;
    const std::vector<CurveKey>& keys() const { return keys_; }
    bool empty() const { return keys_.empty(); }
    bool operator==(const Curve&) const = default;

private:
    std::vector<CurveKey> keys_;
};

}  // namespace engine
