/*
 * Describes the capsule's own size and axis fields to the reflection layer, after those every
 * shape shares.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/reflect/Description.h"

namespace engine {

void CapsuleCollider::Describe(Description<CapsuleCollider>& d) {
    DescribeCommon(d);
    d.Field("radius", &CapsuleCollider::radius);
    d.Field("height", &CapsuleCollider::height);
    d.Field("direction", &CapsuleCollider::direction);
}

}  // namespace engine
