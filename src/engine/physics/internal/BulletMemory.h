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
/// handed out), so that a structure of that many (a tree's nodes) never reaches the system
/// allocator in the middle of play.
void ReserveBulletBlocks(size_t size, size_t count);
/// Makes room for the list of leaves a tree's rebuild takes, of up to `bytes`, unless it has
/// that much already: call it while colliders are created, never during a rebuild.
void ReserveRebuildList(size_t bytes);
/// Lends that room to Bullet's first request while it lives, if the request fits: wrap a call
/// whose first allocation is its list of leaves (`btDbvt::optimizeTopDown`), so that a rebuild
/// of any size up to the room never reaches the system allocator.
class RebuildListLoan {
public:
    RebuildListLoan();
    ~RebuildListLoan();
    RebuildListLoan(const RebuildListLoan&) = delete;
    RebuildListLoan& operator=(const RebuildListLoan&) = delete;
};

}  // namespace engine::detail
