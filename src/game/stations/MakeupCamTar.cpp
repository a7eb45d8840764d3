/*
 * Each frame moves this object to the player's z at a fixed height, dropping sideways movement;
 * without a player it stays put.
 */
#include "game/stations/MakeupCamTar.h"

namespace game {

void MakeupCamTar::OnUpdate() {
    if (!player) return;
    pos = engine::Vec3(0.0f, yOffset, player->position().z);
    transform().SetPosition(pos);
}

void MakeupCamTar::Describe(engine::Description<MakeupCamTar>& d) {
    d.Field("player", &MakeupCamTar::player);
    d.Field("yOffset", &MakeupCamTar::yOffset);
    d.State("pos", &MakeupCamTar::pos);
}

}  // namespace game
