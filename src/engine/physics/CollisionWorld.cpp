// The collision world's construction and its public face; the work is done in the parts listed
// in CollisionWorldImpl.h.
#include "engine/physics/CollisionWorld.h"

#include "engine/physics/BulletMemory.h"
#include "engine/physics/CollisionWorldImpl.h"

namespace engine::detail {

CollisionWorld::Impl::MemoryFirst::MemoryFirst() { InstallBulletMemory(); }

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

CollisionWorld::CollisionWorld() : impl_(std::make_unique<Impl>()) {}
CollisionWorld::~CollisionWorld() = default;

CollisionWorld& CollisionWorld::Get() {
    // Never destroyed: a collider outliving static destruction must still find it.
    static CollisionWorld* world = new CollisionWorld;
    return *world;
}

const std::vector<TriggerPair>& CollisionWorld::FindTriggerPairs() { return impl_->FindTriggerPairs(); }

Physics::Stats CollisionWorld::GetStats() const {
    Physics::Stats s;
    s.colliders = impl_->colliders;
    s.candidatePairs = impl_->candidates;
    s.touchingPairs = impl_->previous.size();
    s.bulletHeapBlocks = BulletSystemAllocations();
    s.queryTreeDepth = size_t(impl_->queryTree.Depth());
    s.movers = impl_->queryTree.MoverCount();
    return s;
}

}  // namespace engine::detail
