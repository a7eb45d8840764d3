/*
 * Describes the sphere collider's fields: the common ones first, then its radius.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/reflect/Description.h"

namespace engine {

void SphereCollider::Describe(Description<SphereCollider>& d) {
    DescribeCommon(d);
    d.Field("radius", &SphereCollider::radius);
}

}  // namespace engine
