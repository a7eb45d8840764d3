#include "game/player/Bullet.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "game/effects/ParticleSpawner.h"
#include "game/player/PlayerMovement.h"

namespace game {
using namespace engine;

void Bullet::SetStartPos(Vec3 start) {
    startPos = start;
    transform().SetPosition(start);
    dir.x = Random::Value();
    dir.y = Random::Value();
    dir.z = Random::Value();
}

void Bullet::OnUpdate() {
    if (!bulletData) return;
    const float dt = Time::DeltaTime();
    Transform& t = transform();
    t.SetPosition(t.position() + Vec3(0, 0, 1) * bulletData->moveSpeed * dt);
    // Turning about its own axes: the Euler turn applies in local space.
    t.SetLocalRotation(t.localRotation() * FromEuler(dir * rotSpeed * dt));
    if (glm::distance(startPos, t.position()) > bulletData->range) Deactivate(true);
}

void Bullet::Deactivate(bool switchOff) {
    // Two targets may report the same bullet in one frame; pooling it twice would launch one
    // bullet object as two shots.
    if (!gameObject().activeSelf()) return;
    if (!switchOff && ParticleSpawner::instance)
        ParticleSpawner::instance->SpawnFX(ParticleTypes::ShootFX, transform().position());
    if (PlayerMovement::instance) PlayerMovement::instance->inactiveBullets.push_back(this);
    gameObject().SetActive(false);
}

void Bullet::Describe(Description<Bullet>& d) {
    d.Field("rotSpeed", &Bullet::rotSpeed);
    d.State("bulletData", &Bullet::bulletData);
    d.Field("dir", &Bullet::dir);
    d.Field("startPos", &Bullet::startPos);
}

}  // namespace game
