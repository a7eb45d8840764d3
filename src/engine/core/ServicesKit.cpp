/*
 * Provides a setup call whose empty body changes no state.
 */
#include "engine/core/ServicesKit.h"

namespace engine::ServicesKit {
void Setup() {}
}
