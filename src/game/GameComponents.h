// Registers every component type of the game with the engine (idempotent).
#pragma once

namespace game {
void RegisterComponents();
}
