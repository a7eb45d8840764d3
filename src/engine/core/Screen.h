// Size of the screen (window or headless frame) in pixels. The platform is the only writer;
// headless runs keep the default portrait size.
#pragma once

namespace engine::Screen {
int Width();
int Height();
/// Window resize or headless frame size.
void SetSize(int width, int height);
}  // namespace engine::Screen
