// The query tree Bullet searches instead of its own broadphase (CollisionQueries.cpp).
#pragma once

#ifndef RUNNER_INSIDE_PHYSICS
#error "internal to the physics module"
#endif

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace engine::detail {

/// A body's entry in the query tree: a leaf of the still colliders' tree, or a mover.
struct QueryProxy : btBroadphaseProxy {
    btDbvtNode* leaf = nullptr;
    bool young = false;
    int32_t mover = -1;
    /// The report round it last moved in; 0: never since it joined.
    uint64_t movedAt = 0;
};

/// What Bullet's queries search instead of its own broadphase. Still colliders sit in a tree
/// built balanced (top-down); those that joined or jumped since go to a small young tree,
/// rebuilt as it grows and merged into the big one (rebuilt too) once it holds an eighth as
/// much, so that a loaded level or a recycled track never leaves a chain of a tree behind.
/// Movers are kept in a flat list and tested one by one in each query, so that a collider moving
/// every frame never costs a tree update. Bullet never computes pairs here.
class QueryTree final : public btBroadphaseInterface {
public:
    QueryTree();
    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int group, int mask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                 const btVector3& aabbMin, const btVector3& aabbMax) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
    void calculateOverlappingPairs(btDispatcher*) override {}
    btOverlappingPairCache* getOverlappingPairCache() override { return &noPairs_; }
    const btOverlappingPairCache* getOverlappingPairCache() const override { return &noPairs_; }
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void printStats() override {}

    /// The report round that moves now count for.
    void SetRound(uint64_t round) { round_ = round; }
    /// Movers that stood still for a few rounds go back into the trees.
    void SettleMovers();
    /// Rebuilds and merges the trees as they need it; before each query.
    void Prepare();
    /// Room for `count` colliders: as movers, and in the trees' rebuilds.
    void Reserve(size_t count);
    int Depth() const { return std::max(btDbvt::maxdepth(tree_.m_root), btDbvt::maxdepth(young_.m_root)); }
    size_t MoverCount() const { return movers_.size(); }

private:
    void AddMover(QueryProxy& p);
    void SetMoverBounds(size_t slot, const btVector3& lo, const btVector3& hi);
    /// Hands each mover the last pass over them marked to `callback`, in slot order.
    void ProcessHits(btBroadphaseAabbCallback& callback) const;
    void DropMover(QueryProxy& p);
    void RemoveLeaf(QueryProxy& p);
    static void InsertScrambled(btDbvt& tree, std::vector<QueryProxy*>& proxies, bool young);

    btDbvt tree_;
    btDbvt young_;
    std::vector<QueryProxy*> movers_;
    /// The movers' bounds by slot, an array per coordinate (lo x, y, z, hi x, y, z), so that a
    /// query tests them all in one straight pass.
    std::array<std::vector<float>, 6> moverBounds_;
    std::vector<uint8_t> moverHits_;  // by slot: met by the query running
    btNullPairCache noPairs_;
    btAlignedObjectArray<const btDbvtNode*> stack_;
    std::vector<QueryProxy*> settled_;
    size_t youngFresh_ = 0;  // leaves inserted into the young tree since it was last built
    uint64_t round_ = 1;
};

}  // namespace engine::detail
