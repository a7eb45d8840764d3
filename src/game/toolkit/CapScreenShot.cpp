#include "game/toolkit/CapScreenShot.h"

#include <cmath>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "game/toolkit/NumToCash.h"

namespace game {

void CapScreenShot::OnUpdate() {
    if (!engine::Input::GetKeyDown(engine::Key::C)) return;
    // The name is made of numbers alone and the engine writes it into the working directory
    // only; whether it was written is not reported.
    engine::render::SaveScreenshot(
        FileName(engine::Screen::Width(), engine::Screen::Height(), engine::Time::Elapsed()));
}

std::string CapScreenShot::FileName(int width, int height, float seconds) {
    const float hundredths = std::floor(seconds * 100.0f);
    return std::to_string(width) + "X" + std::to_string(height) + " " + NumToCash::GeneralText(hundredths, 7) + ".png";
}

void CapScreenShot::Describe(engine::Description<CapScreenShot>&) {}

}  // namespace game
