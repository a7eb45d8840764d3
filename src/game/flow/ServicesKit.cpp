/*
 * Supplies an empty set-up call, so GameManager::OnCreate can make it without effect.
 */
#include "game/flow/ServicesKit.h"

namespace game::ServicesKit {
void Setup() {}
}  // namespace game::ServicesKit
