// The trigger pairs found by the collision world's own sweep: exact shape overlaps of every kind
// of shape, pairs kept while nothing moves, and colliders changed in every way the world must
// notice. (Pairs that part inside their bounds: TriggerShapeTest.)
#include <gtest/gtest.h>

#include <functional>

#include "PhysicsFixture.h"
#include "engine/core/MeshData.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"

using namespace engine;
using namespace physics_test;

namespace {

// Touches only recognises an enter, so the pair must be new at that frame, and the target needs a
// TriggerLog or the answer is false whatever the shapes do.
class TriggerPairTest : public PhysicsFixture {
protected:
    /// Whether `probe` is reported to `target` as entering at the next frame.
    bool Touches(Collider& target, Collider& probe) {
        Step();
        // TakeReports has already emptied the journal, so returning early drops the remaining
        // reports and leaves none for the next call.
        for (const std::string& r : TakeReports())
            if (r == target.gameObject().name() + " enter " + probe.gameObject().name()) return true;
        return false;
    }
};

TEST_F(TriggerPairTest, ShapesTouchExactlyNotByTheirBoundingBoxes) {
    struct Case {
        const char* name;
        // A factory rather than a collider, so that each probe joins the world only when its own
        // case runs.
        std::function<Collider&()> make;  // a trigger near the unit box at the origin
        bool touches;
    };
    // Every probe that stays apart still overlaps the box's bounds.
    const Case cases[] = {
        {"sphere off the corner", [this]() -> Collider& { return Sphere("probe", Vec3(0.62f), 0.15f, 0, true); },
         false},
        {"sphere on a face",
         [this]() -> Collider& {
             // The box's face is at x = 0.5, 0.1 from the centre. The extra 1e-6 on the radius
             // outweighs float rounding, which could otherwise leave a hairline gap.
             return Sphere("probe", {0.6f, 0.2f, 0.3f}, 0.1f + 1e-6f, 0, true);
         },
         true},
        {"box turned 45 degrees off the corner",
         [this]() -> Collider& {
             // The turned box shows a flat face to the corner. Along the diagonal that face lies
             // at 1.41 - 0.5 = 0.91 from the origin and the corner at 0.71, so they stay 0.2
             // apart.
             BoxCollider& box = Box("probe", {1.0f, 1.0f, 0}, Vec3(1.0f), 0, true);
             box.transform().SetLocalEulerAngles({0, 0, 45});
             return box;
         },
         false},
        {"box turned 45 degrees into the edge",
         [this]() -> Collider& {
             // Same layout moved closer: the face is now at 1.13 - 0.5 = 0.63, past the edge at
             // 0.71.
             BoxCollider& box = Box("probe", {0.8f, 0.8f, 0}, Vec3(1.0f), 0, true);
             box.transform().SetLocalEulerAngles({0, 0, 45});
             return box;
         },
         true},
        {"capsule slanting past the corner",
         [this]() -> Collider& {
             SceneObject& o = Make("probe");
             o.transform().SetLocalPosition({0.9f, 0.9f, 0});
             // The turn lays the capsule across the diagonal. Its axis passes 1.27 from the
             // origin, and 0.1 of radius leaves it well beyond the corner at 0.71.
             o.transform().SetLocalEulerAngles({0, 0, 45});
             auto& capsule = o.AddComponent<CapsuleCollider>();
             capsule.radius = 0.1f;
             capsule.height = 3;
             capsule.isTrigger = true;
             return capsule;
         },
         false},
        {"capsule lying on the top face",
         [this]() -> Collider& {
             SceneObject& o = Make("probe");
             o.transform().SetLocalPosition({0, 0.6f, 0});
             auto& capsule = o.AddComponent<CapsuleCollider>();
             capsule.direction = CapsuleCollider::X;
             capsule.radius = 0.1f;
             capsule.height = 3;
             capsule.isTrigger = true;
             return capsule;
         },
         true},
        {"capsule end off an edge",
         [this]() -> Collider& {
             SceneObject& o = Make("probe");
             // Height includes the round ends, so the tip reaches x = 1.95 - 1.5 = 0.45, above the
             // box's top. Only the rounding of the end clears the edge, so the result depends on
             // the default radius.
             o.transform().SetLocalPosition({1.95f, 0.8f, 0});
             auto& capsule = o.AddComponent<CapsuleCollider>();
             capsule.direction = CapsuleCollider::X;
             capsule.height = 3;
             capsule.isTrigger = true;
             return capsule;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxCollider& target = Box("target", Vec3(0.0f));
        target.gameObject().AddComponent<TriggerLog>();
        Collider& probe = c.make();
        EXPECT_EQ(Touches(target, probe), c.touches);
        // Every case reuses the names "target" and "probe", so a leftover object or report would
        // be taken for the next case's.
        Scene::Destroy(target.gameObject());
        Scene::Destroy(probe.gameObject());
        Step();
        TakeReports();
    }
}

TEST_F(TriggerPairTest, AStillColliderHearsAMoverPassThroughOverSeveralFrames) {
    Box("gate", {0, 0, 5}, {3, 2, 0.5f}, 0, true).gameObject().AddComponent<TriggerLog>();
    // Many still boxes along the way, so that the gate sits among still neighbours.
    for (int i = 0; i < 40; ++i) Box("track", {3.0f, 0, float(i) * 0.5f});
    SphereCollider& bullet = Sphere("bullet", {0, 0, 0}, 0.1f);
    Lines got;
    for (int frame = 0; frame < 12; ++frame) {
        // The steps of 0.2 are short against the 0.7 stretch of contact. Frame 3 puts the bullet
        // at 4.6, just short; frames 4 to 6 at 4.8, 5.0 and 5.2 touch; frame 7 at 5.4 is clear.
        bullet.transform().SetLocalPosition({0, 0, 4.0f + 0.2f * float(frame)});
        Step();
        for (const std::string& r : TakeReports()) got.push_back(std::to_string(frame) + " " + r);
    }
    // The gate spans z 4.75..5.25; the bullet reaches it (radius 0.1) from z 4.65 to 5.35.
    EXPECT_EQ(got, (Lines{"4 gate enter bullet", "5 gate stay bullet", "6 gate stay bullet"}));
}

TEST_F(TriggerPairTest, ChangedFieldsTakeEffectAtTheNextReport) {
    struct Case {
        const char* name;
        std::function<void(BoxCollider&)> change, undo;
    };
    const Case cases[] = {
        {"isTrigger", [](BoxCollider& b) { b.isTrigger = false; }, [](BoxCollider& b) { b.isTrigger = true; }},
        {"size", [](BoxCollider& b) { b.size = Vec3(0.5f); }, [](BoxCollider& b) { b.size = Vec3(3.0f); }},
        {"center",
         [](BoxCollider& b) {
             // The zone now spans y 3.5 to 6.5, far above the ball, whose top is at 0.1.
             b.center = {0, 5, 0};
         },
         [](BoxCollider& b) { b.center = Vec3(0.0f); }},
        {"disabled and enabled within one frame",
         [](BoxCollider& b) {
             // The collider ends the frame as it began, yet the pair must start afresh: the next
             // report is an enter, not a stay.
             b.SetEnabled(false);
             b.SetEnabled(true);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ball sits 1.2 from the zone's centre: inside the 3-wide zone, outside a 0.5 one.
        BoxCollider& zone = Box("zone", Vec3(0.0f), Vec3(3.0f), 0, true);
        zone.gameObject().AddComponent<TriggerLog>();
        Sphere("ball", {1.2f, 0, 0}, 0.1f);
        // Two frames establish the pair, so a later enter shows that it was dropped in between.
        Step(2);
        EXPECT_EQ(TakeReports(), (Lines{"zone enter ball", "zone stay ball"}));
        c.change(zone);
        Step();
        // TriggerLog writes nothing when a pair parts, so an empty journal is the sign that the
        // change took effect. A case without an undo expects its enter from the single step above.
        if (c.undo) {
            EXPECT_TRUE(TakeReports().empty());
            c.undo(zone);
            Step();
        }
        EXPECT_EQ(TakeReports(), (Lines{"zone enter ball"}));
        scene.Clear();
        Step();
    }
}

TEST_F(TriggerPairTest, CollidersMoveWithTheObjectTheyWereReparentedTo) {
    Box("gate", {0, 0, 10}, {3, 2, 0.2f}, 0, true).gameObject().AddComponent<TriggerLog>();
    SphereCollider& ball = Sphere("ball", {0, 0, 0}, 0.1f);
    SceneObject& holder = Make("holder");
    holder.transform().SetLocalPosition({0, 0, 5});
    Step();
    // With false the ball keeps its local position of zero and lands on the holder at z = 5. Had
    // it kept its world position, it would trail the holder by 5 and miss the gate later.
    ball.transform().SetParent(&holder.transform(), false);
    Step();
    EXPECT_TRUE(TakeReports().empty());
    // Only the holder moves; its child's collider goes with it.
    holder.transform().SetLocalPosition({0, 0, 10});
    Step();
    EXPECT_EQ(TakeReports(), (Lines{"gate enter ball"}));
    holder.transform().SetLocalPosition({0, 0, 20});
    Step();
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(TriggerPairTest, AMeshTouchesWhatCrossesItsTriangles) {
    SceneObject& floor = Make("floor");
    floor.transform().SetLocalScale(Vec3(4.0f));
    auto& mesh = floor.AddComponent<MeshCollider>();
    mesh.mesh = std::make_shared<const MeshData>(MakePrimitive("plane"));
    floor.AddComponent<TriggerLog>();
    // The mesh is no trigger, so the ball has to be one. Its underside is at y = -0.05, below the
    // plane at y = 0; at 0.3 it rises to 0.2 and the contact ends.
    SphereCollider& ball = Sphere("ball", {0, 0.05f, 0}, 0.1f, 0, true);
    Step();
    EXPECT_EQ(TakeReports(), (Lines{"floor enter ball"}));
    ball.transform().SetLocalPosition({0, 0.3f, 0});
    Step();
    EXPECT_TRUE(TakeReports().empty());
}

}  // namespace
