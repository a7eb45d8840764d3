#include "game/bot/RunReport.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/flow/EndArea.h"
#include "game/flow/GameManager.h"
#include "game/items/ColorFiller.h"
#include "game/items/Multiplier.h"
#include "game/player/PlayerMovement.h"
#include "game/stations/CupPoints.h"
#include "game/stations/PainController.h"

namespace game {
using namespace engine;
using Json = nlohmann::ordered_json;

namespace {
// The avatar counts as past a gate once its middle is this far beyond the gate's.
constexpr float kPassed = 0.5f;

const char* KindName(int kind) {
    const auto& names = EnumNames<Multiplier::MulType>::names;
    return kind >= 0 && size_t(kind) < names.size() ? names[size_t(kind)] : "?";
}
}  // namespace

RunReport::RunReport() {
    timeline_.reserve(1024);
    ahead_.reserve(64);
    met_.reserve(128);
}

void RunReport::Follow(std::vector<Tracked>& tracked, uint64_t id, bool flag, int& rises, int* falls) {
    for (Tracked& t : tracked) {
        if (t.id != id) continue;
        if (flag && !t.flag) ++rises;
        if (!flag && t.flag && falls) ++*falls;
        t.flag = flag;
        return;
    }
    // First seen: only a change from here on counts, except a flag already up at the first sight
    // of a cup, which the first frame cannot have placed.
    tracked.push_back({id, flag});
}

void RunReport::Frame() {
    const PlayerMovement* player = PlayerMovement::instance.Get();
    const GameManager* manager = GameManager::instance.Get();
    if (!player) return;
    const float now = Time::Elapsed();
    const Vec3 avatar = player->transform().position();
    if (!started_) {
        startZ_ = avatar.z;
        started_ = true;
    }
    if (manager && manager->gameState != GameState::Playing && !endedAt_) endedAt_ = now;

    if (now + 1e-5f >= nextSample_) {
        nextSample_ += kSampleEvery;
        timeline_.push_back({now, avatar.z - startZ_, player->bulletData.curSpeed, player->bulletData.range,
                             manager ? manager->totalDiamonds : 0});
    }

    // Gates ahead are followed until the avatar is past them; then whether it took one shows in
    // its collider, which the gate switches off when the avatar runs through.
    for (Multiplier* gate : Scene::All<Multiplier>(ComponentFilter::ActiveAndEnabled)) {
        const SceneObject& o = gate->gameObject();
        const float z = o.transform().position().z;
        const Collider* collider = o.GetComponent<Collider>();
        const bool taken = collider && !collider->enabled();
        auto it = std::find_if(ahead_.begin(), ahead_.end(), [&](const Gate& g) { return g.id == o.id(); });
        if (avatar.z < z + kPassed) {
            const Gate g{o.id(), now, z, int(gate->mulType), int(std::lround(gate->curRate * 10.0f)), taken};
            if (it == ahead_.end())
                ahead_.push_back(g);
            else if (!it->taken)
                *it = g;
            else
                it->t = now;
        } else if (it != ahead_.end()) {
            it->taken = it->taken || taken;
            it->t = now;
            met_.push_back(*it);
            ahead_.erase(it);
        }
    }
    // A gate that went back to its pool before the avatar reached it was never met.
    std::erase_if(ahead_, [&](const Gate& g) { return now - g.t > 0.5f; });

    for (ColorFiller* filler : Scene::All<ColorFiller>()) {
        if (filler->isEndArea) continue;
        const SceneObject& o = filler->gameObject();
        Follow(filled_, o.id(), filler->oilComp, bottlesFilled_, nullptr);
        // A bottle on the side lane that vanishes was taken by a collector.
        int dummy = 0;
        Follow(released_, o.id(), filler->released && o.activeInHierarchy(), dummy, &bottlesCollected_);
    }
    for (CupPoints* spot : Scene::All<CupPoints>()) {
        const MeshRenderer* cup = spot->gameObject().GetComponent<MeshRenderer>();
        Follow(cups_, spot->gameObject().id(), cup && cup->enabled(), cupsPlaced_, &cupsRemoved_);
    }
}

Json RunReport::Finish(const std::string& level, std::optional<uint64_t> seed, bool bot) const {
    const GameManager* manager = GameManager::instance.Get();
    Json r;
    r["format"] = "runner-report/1";
    r["level"] = level;
    r["seed"] = seed ? Json(*seed) : Json();
    r["bot"] = bot;
    const GameState state = manager ? manager->gameState : GameState::Playing;
    r["outcome"] = EnumNames<GameState>::names[size_t(state)];
    r["runLength"] = endedAt_ ? double(*endedAt_) : Time::ElapsedPrecise();
    r["time"] = Time::ElapsedPrecise();
    r["startZ"] = startZ_;
    r["diamonds"] = manager ? manager->totalDiamonds : 0;

    // The end wall, line by line from the front: what stands is what the dump shows active.
    std::map<int, std::pair<int, int>> lines;  // line z in centimetres -> (boxes, standing)
    int left = 0, total = 0;
    for (ColorFiller* filler : Scene::All<ColorFiller>()) {
        if (!filler->isEndArea) continue;
        const SceneObject& o = filler->gameObject();
        auto& line = lines[int(std::lround(o.transform().position().z * 100.0f))];
        ++line.first;
        ++total;
        if (o.activeSelf()) {
            ++line.second;
            ++left;
        }
    }
    r["boxesLeft"] = left;
    r["boxesDestroyed"] = total - left;
    Json perLine = Json::array();
    for (const auto& [z, counts] : lines)
        perLine.push_back({{"z", double(z) / 100.0},
                           {"boxes", counts.first},
                           {"destroyed", counts.first - counts.second},
                           {"left", counts.second}});
    r["lines"] = perLine;

    r["bottles"] = {{"filled", bottlesFilled_}, {"collected", bottlesCollected_}};
    r["cups"] = {{"placed", cupsPlaced_}, {"removed", cupsRemoved_}};
    float healed = 0.0f;
    int spotsHealed = 0;
    for (PainController* pain : Scene::All<PainController>()) {
        healed += pain->healVal;
        if (pain->healVal >= 1.0f) ++spotsHealed;
    }
    r["pain"] = {{"healed", healed}, {"spotsHealed", spotsHealed}};

    Json gates = Json::array();
    int taken = 0;
    for (const Gate& g : met_) {
        gates.push_back({{"t", g.t}, {"z", g.z}, {"kind", KindName(g.kind)}, {"value", g.value}, {"taken", g.taken}});
        if (g.taken) ++taken;
    }
    r["gatesMet"] = int(met_.size());
    r["gatesTaken"] = taken;
    r["gates"] = gates;
    Json timeline = Json::array();
    for (const Sample& s : timeline_)
        timeline.push_back(
            {{"t", s.t}, {"distance", s.distance}, {"rate", s.rate}, {"range", s.range}, {"diamonds", s.diamonds}});
    r["timeline"] = timeline;
    return r;
}

}  // namespace game
