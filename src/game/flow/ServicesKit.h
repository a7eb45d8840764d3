// The publisher's services kit (advertising, analytics, consent). No kit is linked in this
// build; the game makes its one set-up call and relies on nothing it does.
#pragma once

namespace game::ServicesKit {
/// Safe to call any number of times.
void Setup();
}  // namespace game::ServicesKit
