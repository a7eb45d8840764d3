#include "engine/physics/CapsuleCollider.h"

#include "engine/reflect/Description.h"

namespace engine {

void CapsuleCollider::Describe(Description<CapsuleCollider>& d) {
    DescribeCommon(d);
    d.Field("radius", &CapsuleCollider::radius);
    d.Field("height", &CapsuleCollider::height);
    d.Field("direction", &CapsuleCollider::direction);
}

void FieldTraits<CapsuleCollider::Direction>::Read(CapsuleCollider::Direction& v, const Json& j, ReadContext& c) {
    int axis = -1;
    if (j.is_number()) FieldTraits<int>::Read(axis, j, c);
    if (axis < 0 || axis > 2) c.Fail("0, 1 or 2 (the X, Y or Z axis)", j);
    v = CapsuleCollider::Direction(axis);
}

}  // namespace engine
