// Bullet's heap traffic, kept inside the physics module: blocks that Bullet frees (broadphase
// nodes, proxies, pairs beyond its pools) go to free lists and come back on its next request.
#pragma once

#ifndef RUNNER_INSIDE_PHYSICS
#error "internal to the physics module"
#endif

#include <cstddef>
#include <cstdint>

namespace engine::detail {

/// Makes the free lists Bullet's allocator. Idempotent; must run before any Bullet object exists.
void InstallBulletMemory();
/// Blocks taken from the system allocator for Bullet so far; recycled blocks do not count.
uint64_t BulletSystemAllocations();
/// Makes sure at least `count` blocks that fit `size` bytes have been made for Bullet (free or
/// handed out), so that a structure of that many (a tree's nodes, a rebuild's list of leaves)
/// never reaches the system allocator in the middle of play.
void ReserveBulletBlocks(size_t size, size_t count);
/// Makes sure `count` blocks of every class from `from` to `to` bytes are free right now: for a
/// list that Bullet takes for a moment (a small tree's rebuild), whatever length it has then.
void KeepSpareBulletBlocks(size_t from, size_t to, size_t count);

}  // namespace engine::detail
