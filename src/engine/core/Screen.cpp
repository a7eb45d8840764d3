/*
 * Holds the frame size that the getters return, exactly as SetSize last stored it.
 */
#include "engine/core/Screen.h"

namespace engine::Screen {
namespace {
int width_ = 540;
int height_ = 960;
}  // namespace
int Width() { return width_; }
int Height() { return height_; }
void SetSize(int width, int height) {
    width_ = width;
    height_ = height;
}
}  // namespace engine::Screen
