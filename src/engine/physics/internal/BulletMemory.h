// Bullet's heap traffic, kept inside the physics module: blocks that Bullet frees (broadphase
// nodes, proxies, pairs beyond its pools) go to free lists and come back on its next request.
#pragma once

#ifndef RUNNER_INSIDE_PHYSICS
#error "internal to the physics module"
#endif

#include <cstdint>

namespace engine::detail {

/// Makes the free lists Bullet's allocator. Idempotent; must run before any Bullet object exists.
void InstallBulletMemory();
/// Blocks taken from the system allocator for Bullet so far; recycled blocks do not count.
uint64_t BulletSystemAllocations();

}  // namespace engine::detail
