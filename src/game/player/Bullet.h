// One fired projectile: flies along world +Z, spins for show, and returns to the avatar's
// pool when it has flown its range or a target's trigger volume deactivates it.
#pragma once

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/scene/RecordPtr.h"
#include "game/player/BulletData.h"

namespace game {

class Bullet : public engine::Component {
public:
    /// Spin, degrees per second for each unit of `dir`.
    float rotSpeed = 0.0f;
    /// The avatar's shared record; set when the avatar clones the bullet. Null once the avatar
    /// is destroyed (a bullet may outlive it): the bullet then stays where it is.
    engine::RecordPtr<BulletData> bulletData;
    /// Spin axis weights, drawn at every launch.
    engine::Vec3 dir{0.0f};
    engine::Vec3 startPos{0.0f};

    /// Launches from `startPos` (world) with a fresh random spin; the rotation is kept.
    void SetStartPos(engine::Vec3 startPos);
    /// Ends the flight and returns to the pool; with a hit effect unless `switchOff`.
    void Deactivate(bool switchOff);

    void OnUpdate() override;
    static void Describe(engine::Description<Bullet>& d);
};

}  // namespace game

template <>
struct engine::FieldTraits<engine::RecordPtr<game::BulletData>> {
    static engine::Json Write(const engine::RecordPtr<game::BulletData>& v) {
        return v ? engine::FieldTraits<game::BulletData>::Write(*v.Get()) : engine::Json();
    }
    static void Read(engine::RecordPtr<game::BulletData>&, const engine::Json& j, engine::ReadContext& c) {
        c.Fail("nothing: the avatar shares its record with its bullets", j);
    }
};
