// The collision world's construction and its public face; the work is done in the parts listed
// in CollisionWorldImpl.h.
#include "CollisionWorld.h"

#include <algorithm>

#include "BulletMemory.h"
#include "CollisionWorldImpl.h"
#include "engine/core/Assert.h"

namespace engine::detail {

CollisionWorld::Impl::MemoryFirst::MemoryFirst() { InstallBulletMemory(); }

btDefaultCollisionConstructionInfo CollisionWorld::Impl::SmallPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 16;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 16;
    return info;
}

CollisionWorld::Impl::Impl() : changes(TransformChanges::AddReader()) {
    boxSphere.m_swapped = true;
    dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere);
    dispatcher.registerClosestPointsCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox);
    dispatcher.registerClosestPointsCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere);
    dispatcher.registerClosestPointsCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &boxBox);
    // Bodies are brought up to date one by one as they change, never all at once.
    world.setForceUpdateAllAabbs(false);
}

CollisionWorld::Impl::~Impl() { TransformChanges::RemoveReader(changes); }

CollisionWorld::CollisionWorld() : impl_(std::make_unique<Impl>()) {}
CollisionWorld::~CollisionWorld() = default;

CollisionWorld& CollisionWorld::Get() {
    // Never destroyed: a collider outliving static destruction must still find it.
    static CollisionWorld* world = new CollisionWorld;
    return *world;
}

void CollisionWorld::Reset() {
    ENGINE_ASSERT(impl_->bodyCount == 0, "the collision world is started over while colliders are alive");
    impl_.reset();
    impl_ = std::make_unique<Impl>();
}

void CollisionWorld::ColliderMade() {
    Impl& w = *impl_;
    ++w.existing;
    // Each collider in Bullet's trees is a leaf and at most one node above it.
    ReserveBulletBlocks(sizeof(btDbvtNode), 2 * w.existing);
    if (w.existing > w.roomFor) w.Reserve(std::max<size_t>(64, 2 * w.existing));
}

void CollisionWorld::ColliderGone() { --impl_->existing; }

void CollisionWorld::Impl::Reserve(size_t count) {
    roomFor = count;
    queue.reserve(count);
    overlapCandidates.reserve(count);
    overlapFound.reserve(count);
    castCandidates.reserve(count);
    table.Reserve(count);
    byTransform.Reserve(count);
    finder.Reserve(count);
    world.getCollisionObjectArray().reserve(int(count));
    queryTree.Reserve(count);
}

const std::vector<TriggerPair>& CollisionWorld::FindTriggerPairs() {
    Impl& w = *impl_;
    w.SyncChanged();
    const std::vector<TriggerPair>& pairs = w.finder.Find(w.table.placed, w.table.members, &Impl::MeshTouching, &w);
    w.table.ReuseReleased();
    w.queryTree.SetRound(w.finder.Round());
    w.queryTree.SettleMovers();
    return pairs;
}

Physics::Stats CollisionWorld::GetStats() const {
    Physics::Stats s;
    s.colliders = impl_->colliders;
    s.candidatePairs = impl_->finder.Candidates();
    s.touchingPairs = impl_->finder.TouchingCount();
    s.bulletHeapBlocks = BulletSystemAllocations();
    s.queryTreeDepth = size_t(impl_->queryTree.Depth());
    s.movers = impl_->queryTree.MoverCount();
    return s;
}

}  // namespace engine::detail
