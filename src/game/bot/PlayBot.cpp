#include "game/bot/PlayBot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextLabel.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/items/Multiplier.h"
#include "game/items/SpaBottle.h"
#include "game/player/PlayerMovement.h"
#include "game/stations/CupPoints.h"
#include "game/stations/MassageHand.h"

namespace game {
using namespace engine;

namespace {
// Half the gate's width plus the avatar's own: nearer than this the avatar runs through it.
constexpr float kGateReach = 1.55f;
// Gates this close in z stand as one pair.
constexpr float kPairGap = 1.0f;
// Where the track's steering band ends; the bot keeps its aims inside it.
constexpr float kBand = 2.6f;
// The finger re-grabs at the screen's middle before it would reach an edge.
constexpr float kEdgeMargin = 60.0f;
// Low on the screen, clear of the result panel's buttons, where a thumb rests.
constexpr float kFingerHeight = 120.0f;

/// A label text as a whole number ("+13", "-4", "120"); false when it is none.
bool ParseNumber(std::string_view text, int& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

/// The texts on an object's own labels, one level down (the gate's title and value, a box's
/// strength): calls `f` with each.
template <class F>
void ForEachLabel(const SceneObject& object, F&& f) {
    const Transform& t = object.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        const SceneObject& child = t.GetChild(i).gameObject();
        if (!child.activeSelf()) continue;
        if (const TextLabel* label = child.GetComponent<TextLabel>()) f(std::string_view(label->text));
    }
}

/// What a gate shows: its header word and its signed value.
struct GateSign {
    Multiplier::MulType kind = Multiplier::MulType::Rate;
    int value = 0;
    bool read = false;
};
GateSign ReadGate(const SceneObject& gate) {
    GateSign sign;
    bool haveKind = false, haveValue = false;
    ForEachLabel(gate, [&](std::string_view text) {
        int v = 0;
        if (ParseNumber(text, v)) {
            sign.value = v;
            haveValue = true;
        } else if (text == "Rate" || text == "Range" || text == "Grow") {
            sign.kind = text == "Rate"    ? Multiplier::MulType::Rate
                        : text == "Range" ? Multiplier::MulType::Range
                                          : Multiplier::MulType::Grow;
            haveKind = true;
        }
    });
    sign.read = haveKind && haveValue;
    return sign;
}

/// A chest box's strength as its label shows it; false for a bottle, which has none.
bool ReadStrength(const SceneObject& box, int& strength) {
    bool found = false;
    ForEachLabel(box, [&](std::string_view text) { found = found || ParseNumber(text, strength); });
    return found;
}

/// How much a gate is worth now: a gain counts by the room left below its kind's cap, a loss by
/// what there is above the floor; a kind whose effect the bot cannot judge counts half.
float GateWorth(const GateSign& sign, const BulletData& fire) {
    float room = 0.5f;
    if (sign.kind == Multiplier::MulType::Rate && fire.maxSpeed > fire.minSpeed)
        room = (fire.maxSpeed - fire.curSpeed) / (fire.maxSpeed - fire.minSpeed);
    else if (sign.kind == Multiplier::MulType::Range && fire.maxRange > fire.minRange)
        room = (fire.maxRange - fire.range) / (fire.maxRange - fire.minRange);
    room = std::clamp(room, 0.0f, 1.0f);
    const float v = float(sign.value);
    return v >= 0.0f ? v * room : v * std::max(1.0f - room, 0.05f);
}

float Reflect(float x) {
    // A sliding gate turns at the band's edge; a prediction beyond it folds back.
    if (x > kBand) return 2.0f * kBand - x;
    if (x < -kBand) return -2.0f * kBand - x;
    return x;
}
}  // namespace

PlayBot::PlayBot(uint64_t seed, PlayBotSettings settings) : settings_(settings), rng_(seed * 2654435761u + 1) {
    seen_.reserve(128);
    seenNext_.reserve(128);
}

double PlayBot::Draw() {
    // splitmix64: the bot's own draws leave the game's random sequence alone.
    uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return double((z ^ (z >> 31)) >> 11) / double(1ull << 53);
}

float PlayBot::SidewaysSpeed(const SceneObject& object, float x, float dt) {
    float vx = 0.0f;
    for (const Seen& s : seen_)
        if (s.id == object.id()) vx = dt > 0.0f ? (x - s.x) / dt : s.vx;
    if (seenNext_.size() < seenNext_.capacity()) seenNext_.push_back({object.id(), x, vx});
    return vx;
}

float PlayBot::TrackTarget(Vec3 avatar, float forwardSpeed) {
    const PlayerMovement* player = PlayerMovement::instance.Get();
    const float dt = Time::DeltaTime();
    const float speed = std::max(forwardSpeed, 1.0f);

    // The end wall: the column whose front box falls soonest (the weakest one standing nearest),
    // then the one with the least strength behind it.
    float columnX[8], columnFrontZ[8];
    int columnFront[8], columnTotal[8];
    int columns = 0;
    for (SpaBottle* bottle : Scene::All<SpaBottle>(ComponentFilter::ActiveAndEnabled)) {
        const SceneObject& o = bottle->gameObject();
        const Vec3 p = o.transform().position();
        int strength = 0;
        if (p.z < avatar.z || p.z > avatar.z + settings_.wallLookAhead || !ReadStrength(o, strength)) continue;
        int c = 0;
        while (c < columns && std::abs(columnX[c] - p.x) > 0.5f) ++c;
        if (c == columns) {
            if (columns == 8) continue;
            columnX[columns] = p.x;
            columnFrontZ[columns] = 1e9f;
            columnFront[columns] = 0;
            columnTotal[columns++] = 0;
        }
        columnTotal[c] += strength;
        if (p.z < columnFrontZ[c]) {
            columnFrontZ[c] = p.z;
            columnFront[c] = strength;
        }
    }
    const auto weaker = [&](int a, int b) {
        return columnFront[a] != columnFront[b] ? columnFront[a] < columnFront[b] : columnTotal[a] < columnTotal[b];
    };
    if (columns > 0) {
        int best = 0;
        for (int c = 1; c < columns; ++c)
            if (weaker(c, best) || (!weaker(best, c) && Draw() < 0.5)) best = c;
        int current = -1;
        for (int c = 0; c < columns; ++c)
            if (wallChosen_ && std::abs(columnX[c] - wallColumn_) < 0.5f) current = c;
        // Changing lanes in front of the wall costs shots: only a weaker column wins.
        if (current < 0 || weaker(best, current)) {
            wallColumn_ = columnX[best];
            wallChosen_ = true;
        }
        return std::clamp(wallColumn_, -kBand, kBand);
    }

    // The nearest gates ahead: a pair, or a single one that may slide.
    float nearestGate = 1e9f;
    for (Multiplier* gate : Scene::All<Multiplier>(ComponentFilter::ActiveAndEnabled)) {
        const float z = gate->transform().position().z;
        if (z > avatar.z + 0.3f && z < avatar.z + settings_.lookAhead) nearestGate = std::min(nearestGate, z);
    }
    // Bottles on the track within the gun's range: line up and let the shots fill them (or run
    // into one, which releases it too). Bottles already on the side lane are beyond the band.
    const float range = player ? player->bulletData.range : 10.0f;
    float bottleZ = 1e9f, bottleX = 0.0f;
    for (SpaBottle* bottle : Scene::All<SpaBottle>(ComponentFilter::ActiveAndEnabled)) {
        const SceneObject& o = bottle->gameObject();
        const Vec3 p = o.transform().position();
        int strength = 0;
        if (std::abs(p.x) > kBand + 0.3f || p.z < avatar.z + 0.5f || p.z > avatar.z + range + 4.0f) continue;
        if (ReadStrength(o, strength)) continue;
        const float x = p.x + SidewaysSpeed(o, p.x, dt) * ((p.z - avatar.z) / speed);
        if (p.z < bottleZ) {
            bottleZ = p.z;
            bottleX = std::clamp(x, -kBand, kBand);
        }
    }
    const bool bottleAhead = bottleZ < 1e8f;
    if (nearestGate > 1e8f) return bottleAhead ? bottleX : 0.0f;

    const float arrive = (nearestGate - avatar.z) / speed;
    float bestWorth = 0.0f, bestX = 0.0f;
    float harmful[4];
    int harmfulCount = 0;
    bool chosen = false;
    for (Multiplier* gate : Scene::All<Multiplier>(ComponentFilter::ActiveAndEnabled)) {
        const SceneObject& o = gate->gameObject();
        const Vec3 p = o.transform().position();
        if (std::abs(p.z - nearestGate) > kPairGap) continue;
        const float x = Reflect(p.x + SidewaysSpeed(o, p.x, dt) * arrive);
        const GateSign sign = ReadGate(o);
        if (!sign.read) continue;
        const float worth = player ? GateWorth(sign, player->bulletData) : float(sign.value);
        if (worth < 0.0f && harmfulCount < 4) harmful[harmfulCount++] = x;
        if (!chosen || worth > bestWorth || (worth == bestWorth && Draw() < 0.5)) {
            bestWorth = worth;
            bestX = x;
            chosen = true;
        }
    }
    const auto gapAt = [&](float x) {
        float gap = 1e9f;
        for (int i = 0; i < harmfulCount; ++i) gap = std::min(gap, std::abs(x - harmful[i]));
        return gap;
    };
    constexpr float kClear = kGateReach + 0.25f;

    if (chosen && bestWorth > 0.0f) {
        const float gateX = std::clamp(bestX, -kBand, kBand);
        // A bottle well before the gates is lined up first, if there is time to reach the gate after it.
        if (bottleAhead && bottleZ < nearestGate - 3.0f &&
            (nearestGate - bottleZ) / speed > std::abs(gateX - bottleX) / 5.0f + 0.4f)
            return bottleX;
        return gateX;
    }
    // Nothing worth taking: a bottle if it lies clear of the harmful gates, else the nearest
    // place clear of them, else the one farthest from them.
    if (bottleAhead && gapAt(bottleX) >= kClear) return bottleX;
    if (harmfulCount == 0) return bottleAhead ? bottleX : avatar.x;
    float bestGap = -1.0f, clearX = 0.0f, widestX = 0.0f;
    bool clear = false;
    for (float candidate = -kBand; candidate <= kBand + 1e-3f; candidate += 0.1f) {
        const float gap = gapAt(candidate);
        if (gap > bestGap + 1e-4f) {
            bestGap = gap;
            widestX = candidate;
        }
        if (gap >= kClear && (!clear || std::abs(candidate - avatar.x) < std::abs(clearX - avatar.x))) {
            clearX = candidate;
            clear = true;
        }
    }
    return clear ? clearX : widestX;
}

bool PlayBot::StationTarget(Vec3 avatar, float& target, float& steered) {
    const MassageHand* hand = nullptr;
    for (MassageHand* h : Scene::All<MassageHand>(ComponentFilter::ActiveAndEnabled))
        if (glm::length(h->transform().position() - avatar) < 1e-3f) hand = h;
    if (!hand) return false;
    const Vec3 h = hand->transform().position();
    steered = h.x;
    // A free spot shows its ring; a spot that holds a cup shows the cup. A station with rings
    // left to fill wants cups; one without wants the cups lifted.
    bool anyRing = false;
    for (CupPoints* spot : Scene::All<CupPoints>(ComponentFilter::ActiveAndEnabled)) {
        const LineRenderer* ring = spot->gameObject().GetComponent<LineRenderer>();
        const Vec3 p = spot->transform().position();
        if (ring && ring->enabled() && glm::length(p - h) < 6.0f) anyRing = true;
    }
    float bestZ = 1e9f;
    target = h.x;
    for (CupPoints* spot : Scene::All<CupPoints>(ComponentFilter::ActiveAndEnabled)) {
        const SceneObject& o = spot->gameObject();
        const Vec3 p = o.transform().position();
        if (glm::length(p - h) > 6.0f || p.z < h.z - 0.05f) continue;
        const LineRenderer* ring = o.GetComponent<LineRenderer>();
        const MeshRenderer* cup = o.GetComponent<MeshRenderer>();
        const bool wanted = anyRing ? (ring && ring->enabled()) : (cup && cup->enabled());
        if (wanted && p.z < bestZ) {
            bestZ = p.z;
            target = p.x;
        }
    }
    return true;
}

void PlayBot::Steer(float error, float velocity) {
    const float w = float(Screen::Width());
    if (!fingerDown_) {
        finger_ = Vec2(w * 0.5f, kFingerHeight);
        Input::SetFinger(kFingerId, true, finger_);
        fingerDown_ = true;
        return;
    }
    const float step = std::clamp(error * settings_.pixelsPerUnit - velocity * settings_.dampingPixels,
                                  -settings_.maxStepPixels, settings_.maxStepPixels);
    const float x = finger_.x + step;
    if (x < kEdgeMargin || x > w - kEdgeMargin) {
        // Lifted where it is, to come down again at the middle next frame.
        Input::SetFinger(kFingerId, false, finger_);
        fingerDown_ = false;
        return;
    }
    finger_.x = x;
    Input::SetFinger(kFingerId, true, finger_);
}

void PlayBot::Frame() {
    const PlayerMovement* player = PlayerMovement::instance.Get();
    if (!player) return;
    const Vec3 avatar = player->transform().position();
    const float now = Time::Elapsed();
    const float dt = now - lastTime_;

    seenNext_.clear();
    float steered = avatar.x;
    float target = 0.0f;
    const bool atStation = StationTarget(avatar, target, steered);
    Vec3 current(steered, avatar.y, avatar.z);
    if (!atStation) {
        const float forward = haveLast_ && !lastAtStation_ && dt > 0.0f ? (avatar.z - last_.z) / dt : 8.0f;
        target = TrackTarget(avatar, forward);
    }
    seen_.swap(seenNext_);

    const bool continuous = haveLast_ && lastAtStation_ == atStation && dt > 0.0f;
    const float velocity = continuous ? (current.x - last_.x) / dt : 0.0f;
    targetX_ = target;
    Steer(target - current.x, velocity);
    last_ = current;
    lastTime_ = now;
    lastAtStation_ = atStation;
    haveLast_ = true;
}

}  // namespace game
