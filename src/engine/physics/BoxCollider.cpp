/*
 * Describes what DescribeCommon adds first, then the box's own size.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/reflect/Description.h"

namespace engine {

void BoxCollider::Describe(Description<BoxCollider>& d) {
    DescribeCommon(d);
    d.Field("size", &BoxCollider::size);
}

}  // namespace engine
