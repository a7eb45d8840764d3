// Trigger pairs follow the shapes, not their bounding boxes: two colliders whose boxes still
// overlap after the shapes have parted are no longer a pair (no late exit, no false stays).
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

using namespace engine;
using namespace physics_test;

namespace {
class TriggerShapeTest : public PhysicsFixture {};
}  // namespace

TEST_F(TriggerShapeTest, APairEndsWhenTheShapesPartWhileTheirBoundsStillOverlap) {
    enum class Fixed { Sphere, Box, TurnedBox };
    struct Case {
        const char* what;
        Fixed fixed;    // at the origin: a sphere of radius 1 or a box of size 2
        float radius;   // of the moving trigger sphere
        Vec3 touching;  // where it overlaps the fixed collider
        Vec3 parted;    // apart from it, its bounding box still overlapping the fixed one's
    };
    const Case cases[] = {
        {"sphere and sphere", Fixed::Sphere, 1.0f, {1.5f, 0, 0}, {1.6f, 1.6f, 0}},
        {"sphere and box corner", Fixed::Box, 1.0f, {1.5f, 0, 0}, {1.8f, 1.8f, 0}},
        {"sphere and a box turned 45 degrees", Fixed::TurnedBox, 0.5f, {1.6f, 0, 0}, {1.1f, 1.1f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene.Clear();
        Step();
        Collider& fixed = c.fixed == Fixed::Sphere ? static_cast<Collider&>(Sphere("fixed", {0, 0, 0}, 1.0f))
                                                   : Box("fixed", {0, 0, 0}, Vec3(2));
        if (c.fixed == Fixed::TurnedBox) fixed.transform().SetLocalEulerAngles({0, 0, 45});
        fixed.gameObject().AddComponent<TriggerLog>();
        SphereCollider& mover = Sphere("mover", c.touching, c.radius, 0, true);
        Step();
        EXPECT_EQ(TakeReports(), (Lines{"fixed enter mover"}));
        mover.transform().SetLocalPosition(c.parted);
        Step();
        EXPECT_EQ(TakeReports(), Lines{}) << "parted shapes are no pair";
        Step();
        EXPECT_EQ(TakeReports(), Lines{});
        // Back in touch: a new pair.
        mover.transform().SetLocalPosition(c.touching);
        Step();
        EXPECT_EQ(TakeReports(), (Lines{"fixed enter mover"}));
    }
}
