// The fire parameters: one record on the avatar, shared by pointer with every bullet, so an
// upgrade reaches bullets already in flight.
#pragma once

#include "engine/reflect/Record.h"

namespace game {

struct BulletData {
    float moveSpeed = 0.0f;  ///< bullet flight speed, units per second
    float curSpeed = 0.0f;   ///< fire rate, shots per second
    float minSpeed = 0.0f;
    float maxSpeed = 0.0f;
    float range = 0.0f;  ///< flight distance before a bullet returns to the pool
    float minRange = 0.0f;
    float maxRange = 0.0f;

    static void Describe(engine::RecordDescription<BulletData>& d) {
        d.Field("moveSpeed", &BulletData::moveSpeed);
        d.Field("curSpeed", &BulletData::curSpeed);
        d.Field("minSpeed", &BulletData::minSpeed);
        d.Field("maxSpeed", &BulletData::maxSpeed);
        d.Field("range", &BulletData::range);
        d.Field("minRange", &BulletData::minRange);
        d.Field("maxRange", &BulletData::maxRange);
    }
};

}  // namespace game
