/*
 * Fills the track ahead of the avatar with sets of items or rows of obstacles. OnStart places the
 * first sets and OnUpdate adds more as the avatar advances, both through PlaceSet. Each slot's
 * position goes into nextPos, and lastPos records how far the track is filled, even where a skip
 * zone leaves a gap. Objects come from SetPool, which reuses a pooled one or clones a template and
 * gives the clone its pool, so that AutoDestruct can return it.
 */
#include "game/track/SpawnController.h"

#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/FloatText.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerMovement.h"
#include "game/toolkit/Pool.h"
#include "game/track/AutoDestruct.h"

namespace game {
using namespace engine;

namespace {
// Extends each skip zone at both ends, for obstacle spawners alone.
constexpr float kObstacleSkipMargin = 10.0f;

// The clone's name tells when it was made: the template's name and the time since start.
std::string CloneName(const SceneObject& tmpl) {
    char digits[32];
    const auto [end, ec] = FloatText::ToChars(digits, digits + sizeof digits, Time::Elapsed());
    std::string name = tmpl.name();
    // ToChars writes no terminating zero, so the range up to end is appended. If it fails, the
    // template's name stands alone.
    if (ec == std::errc()) name.append(digits, end);
    return name;
}

float DepthOf(const SceneObject& tmpl) {
    const MeshRenderer* mesh = tmpl.GetComponent<MeshRenderer>();
    return mesh ? mesh->bounds().size().z : 0.0f;
}
}  // namespace

void SpawnController::OnStart() {
    player = PlayerMovement::instance ? &PlayerMovement::instance->transform() : nullptr;
    if (initialCounts > 0.0f) {
        PlaceSet();
        // Together with the call above, a fractional count is rounded up: 2.5 places three sets.
        for (int i = 1; initialCounts > float(i); ++i) PlaceSet();
    }
}

void SpawnController::OnUpdate() {
    if (!player) return;
    // Adds at most one set a frame. With a spacing of 10 and maxSpawnDis 500, filling stops once
    // lastPos.z reaches 490.
    if (lastPos.z - player->position().z < updateIntervalDis && lastPos.z + spacing < maxSpawnDis) PlaceSet();
}

void SpawnController::PlaceSet() {
    if (isObstacle)
        SpawnObstacle();
    else
        SpawnItem();
}

void SpawnController::SpawnItem() {
    countperSet = 0;
    // An empty template list is a level fault; placing nothing keeps the run alive.
    if (maxCount <= 0 || spawnItem.empty()) return;
    do {
        // The cursor is checked again for each slot, because SetSpawnPos uses it to index
        // spawnItem.
        if (linearSpawnInd < 0 || size_t(linearSpawnInd) >= spawnItem.size()) linearSpawnInd = 0;
        const SceneObject* tmpl = spawnItem[size_t(linearSpawnInd)].Get();
        if (!tmpl) return;
        SetSpawnPos(SetPool(*tmpl, &transform(), pooledList, false));
        // Moved on only after SetSpawnPos, which looks up the template of the current slot through
        // this cursor.
        ++linearSpawnInd;
        lastPos = nextPos;
        linearSpawnInd %= int(spawnItem.size());
        ++countperSet;
    } while (countperSet < maxCount);
}

void SpawnController::SetSpawnPos(SceneObject& spawnObj) {
    spawnObj.SetActive(false);
    // Drawn before the skip check, so a skipped slot uses up as many random numbers as a filled
    // one.
    const float rx = Random::Range(-randMax.x, randMax.x);
    const float ry = Random::Range(-randMax.y, randMax.y);
    const SceneObject& tmpl = *spawnItem[size_t(linearSpawnInd)];
    const float depth = DepthOf(tmpl);
    // Despite its name, the flag is true once the first slot has been handled; that slot sits at
    // initialOffset itself.
    if (!neverSpawned) {
        neverSpawned = true;
        nextPos = initialOffset;
    } else {
        // randMax.z is added in full, not drawn at random: spacing 5, depth 2 and randMax.z 1 put
        // the slot 8 units on.
        nextPos = lastPos + Vec3(0, 0, 1) * (spacing + depth + randMax.z);
    }
    // A slot in a skip zone stays used: the cursor still moves on to it.
    if (CheckSkippable(spawnObj)) return;
    // The random offsets go to the object and not into nextPos, so they do not add up from slot to
    // slot.
    spawnObj.transform().SetPosition(nextPos + Vec3(1, 0, 0) * rx + Vec3(0, 1, 0) * ry);
    spawnObj.transform().SetRotation(tmpl.transform().rotation());
    spawnObj.SetActive(true);
}

void SpawnController::SpawnObstacle() {
    if (!neverSpawned) {
        neverSpawned = true;
        nextPos = initialOffset;
        // One spacing back, so that the step below puts the first row exactly at initialOffset.
        lastPos = initialOffset - Vec3(0, 0, 1) * spacing;
    }
    nextPos = lastPos + Vec3(0, 0, 1) * spacing;
    if (!obsContainer.empty() && obsContainer[0]) SetObstacles(*obsContainer[0]);
    // Saved before the new draw, because GetObsInd leaves this family out. The result is for the
    // next row; the current one is already laid.
    lastObsType = obsType;
    obsType = GetObsInd();
}

void SpawnController::SetObstacles(Transform& obsCon) {
    float far = 0.0f;
    const bool haveFamily = obsType >= 0 && size_t(obsType) < obsList.size();
    // Counted once: a family whose parent is the layout itself must not lay out its own clones.
    const int positions = obsCon.childCount();
    for (int i = 0; i < positions; ++i) {
        const Vec3 local = obsCon.GetChild(i).localPosition();
        // Without a valid family nothing is placed, but the layout is still measured so that
        // lastPos moves past it.
        if (!haveFamily) {
            far = std::max(far, local.z);
            continue;
        }
        ObstaclesList& family = obsList[size_t(obsType)];
        const SceneObject* tmpl = family.obsList.empty()
                                      ? nullptr
                                      : family.obsList[size_t(Random::Range(0, int(family.obsList.size())))].Get();
        // Measured before the exits below, so missing templates and skipped objects still count
        // towards the row's length. Starting from 0, far never moves the row's end back.
        if (local.z > far) far = local.z;
        if (!tmpl) continue;
        // The pool is shared by the family, so the object may stem from another template than the
        // one drawn.
        SceneObject& obj = SetPool(*tmpl, family.obsParents.Get(), family.obsPooledList, false);
        if (CheckSkippable(obj)) continue;
        obj.transform().SetPosition(nextPos + local + Vec3(0, 1, 0) * tmpl->transform().position().y);
        obj.SetActive(true);
    }
    lastPos = nextPos + Vec3(0, 0, 1) * far;
}

int SpawnController::GetObsInd() {
    // The list 0..n-1 without lastObsType, indexed without building it: same draw, same odds.
    const int families = std::max(int(obsList.size()), 1);
    const bool lastListed = lastObsType >= 0 && lastObsType < families;
    const int remaining = families - (lastListed ? 1 : 0);
    // A single family (a level fault) leaves nothing to choose: stay with family 0.
    if (remaining <= 0) return 0;
    const int r = Random::Range(0, remaining);
    // Draws at or above the excluded family shift up by one: with four families and lastObsType 1,
    // the draws 0, 1 and 2 give 0, 2 and 3.
    return lastListed && r >= lastObsType ? r + 1 : r;
}

SceneObject& SpawnController::SetPool(const SceneObject& tmpl, Transform* spawnCon, const TrackPool& poolList,
                                      bool skipPool) {
    // With no pool given, the clone gets a list of its own to return to.
    const TrackPool pool = poolList ? poolList : MakeTrackPool();
    if (!skipPool)
        if (Transform* front = TakeFront(*pool)) return front->gameObject();
    SceneObject& clone = Scene::Clone(tmpl, spawnCon, false);
    MakeRoomForOneMore(*pool);
    clone.SetName(CloneName(tmpl));
    // Stays hidden until the caller has positioned it and switches it on.
    clone.SetActive(false);
    if (AutoDestruct* release = clone.GetComponent<AutoDestruct>()) release->poolList = pool;
    return clone;
}

// Tests the slot in nextPos, not the object's own position, so all objects of an obstacle row
// share one verdict. On true the object has been destroyed and the caller must not touch it;
// SetPool has already taken it off the pool.
bool SpawnController::CheckSkippable(SceneObject& spawnObj) {
    const GameManager* manager = GameManager::instance.Get();
    if (!manager || !manager->skipZ || dontSkipZ) return false;
    const float margin = isObstacle ? kObstacleSkipMargin : 0.0f;
    // A start without a matching end, or the reverse, is ignored.
    const size_t zones = std::min(manager->skipStartZ.size(), manager->skipEndZ.size());
    for (size_t i = 0; i < zones; ++i) {
        // Both bounds are exclusive: a zone from 100 to 200 stops obstacles between 90 and 210,
        // while an item slot at exactly 100 is still filled.
        if (nextPos.z > manager->skipStartZ[i] - margin && nextPos.z < manager->skipEndZ[i] + margin) {
            Scene::Destroy(spawnObj);
            return true;
        }
    }
    return false;
}

void SpawnController::Describe(Description<SpawnController>& d) {
    d.Field("player", &SpawnController::player);
    // The upper limit matters because OnStart places all these sets in one go.
    d.Field("initialCounts", &SpawnController::initialCounts, {.max = kMaxInitialSets});
    d.Field("spacing", &SpawnController::spacing);
    d.Field("initialOffset", &SpawnController::initialOffset);
    d.Field("spawnItem", &SpawnController::spawnItem);
    d.Field("dontSkipZ", &SpawnController::dontSkipZ);
    d.Field("maxCount", &SpawnController::maxCount);
    d.Field("maxSpawnDis", &SpawnController::maxSpawnDis);
    d.Field("updateIntervalDis", &SpawnController::updateIntervalDis);
    d.Field("randMax", &SpawnController::randMax);
    d.Field("isObstacle", &SpawnController::isObstacle);
    d.Field("obsContainer", &SpawnController::obsContainer);
    d.Field("obsList", &SpawnController::obsList);
    d.Field("pooledList", &SpawnController::pooledList);
    d.State("lastPos", &SpawnController::lastPos);
    d.State("neverSpawned", &SpawnController::neverSpawned);
    d.State("linearSpawnInd", &SpawnController::linearSpawnInd);
    d.State("countperSet", &SpawnController::countperSet);
    d.State("obsType", &SpawnController::obsType);
    d.State("lastObsType", &SpawnController::lastObsType);
    d.Field("nextPos", &SpawnController::nextPos);
}

}  // namespace game
