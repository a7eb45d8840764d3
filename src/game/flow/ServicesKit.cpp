#include "engine/core/ServicesKit.h"

namespace engine::ServicesKit {
void Setup() {}
}  // namespace engine::ServicesKit
