#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "PhysicsFixture.h"
#include "engine/core/Log.h"

using namespace engine;
using namespace physics_test;

namespace {

class TriggerTest : public PhysicsFixture {
protected:
    // A trigger gate at z = 10 and a small solid ball waiting in front of it; both log reports.
    TriggerTest() : gate(Box("gate", {0, 1, 10}, {3, 2, 0.2f}, 0, true)), ball(Sphere("ball", {0, 1, 0}, 0.1f)) {
        gate.gameObject().AddComponent<TriggerLog>();
        ball.gameObject().AddComponent<TriggerLog>();
    }

    void MoveBall(float z) { ball.transform().SetLocalPosition({0, 1, z}); }

    BoxCollider& gate;
    SphereCollider& ball;
};

TEST_F(TriggerTest, EnterOnceThenStayEveryFrameToBothObjects) {
    Step();
    EXPECT_TRUE(TakeReports().empty());
    // Moved during a frame's update, the ball is reported by the next frame's physics phase.
    MoveBall(10);
    EXPECT_TRUE(TakeReports().empty());
    Step();
    EXPECT_EQ(TakeReports(), (Lines{"gate enter ball", "ball enter gate"}));
    for (int frame = 0; frame < 3; ++frame) {
        Step();
        EXPECT_EQ(TakeReports(), (Lines{"gate stay ball", "ball stay gate"}));
    }
    // Every component of the object is told, not just the firs
    gate.gameObject().AddComponent<TriggerLog>();
    Step();
    EXPECT_EQ(TakeReports(), (Lines{"gate stay ball", "gate stay ball", "ball stay gate"}));
}

TEST_F(TriggerTest, APairThatWasBrokenEntersAgain) {
    struct Case {
        const char* name;
        std::function<void()> breakOff, restore;
        bool frameBetween;  // a physics phase runs while the pair is broken
    };
    const Case cases[] = {
        {"deactivate / reactivate", [this] { ball.gameObject().SetActive(false); },
         [this] { ball.gameObject().SetActive(true); }, true},
        {"disable / enable", [this] { gate.SetEnabled(false); }, [this] { gate.SetEnabled(true); }, true},
        {"move away / back", [this] { MoveBall(20); }, [this] { MoveBall(10); }, true},
        {"disable / enable within one frame", [this] { ball.SetEnabled(false); }, [this] { ball.SetEnabled(true); },
         false},
        {"parent deactivated / reactivated within one frame",
         [this] {
             ball.transform().SetParent(&Make("holder").transform());
             ball.transform().parent()->gameObject().SetActive(false);
         },
         [this] { ball.transform().parent()->gameObject().SetActive(true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveBall(10);
        Step(2);
        TakeReports();
        c.breakOff();
        if (c.frameBetween) {
            Step();
            EXPECT_TRUE(TakeReports().empty());
        }
        c.restore();
        Step();
        EXPECT_EQ(TakeReports(), (Lines{"gate enter ball", "ball enter gate"}));
        Step();
        EXPECT_EQ(TakeReports(), (Lines{"gate stay ball", "ball stay gate"}));
    }
}

TEST_F(TriggerTest, TwoSolidCollidersReportNothing) {
    gate.isTrigger = false;
    MoveBall(10);
    Step(2);
    EXPECT_TRUE(TakeReports().empty());
    // Switching the flag at run time brings the pair back, as a new one.
    gate.isTrigger = true;
    Step();
    EXPECT_EQ(TakeReports(), (Lines{"gate enter ball", "ball enter gate"}));
}

/// A target that, like the game's gates, switches off the bullet that hit it.
class Catcher : public Component {
public:
    static inline std::function<void(SceneObject&)> react;
    void OnTriggerEnter(Collider& other) override {
        if (!other.gameObject().CompareTag("Bullet")) return;
        if (journal) journal->push_back(gameObject().name() + " caught " + other.gameObject().name());
        react(other.gameObject());
    }
    static inline std::vector<std::string>* journal = nullptr;
};

TEST_F(TriggerTest, APairBrokenByAnEarlierReportGetsNoFurtherCalls) {
    struct Case {
        const char* name;
        std::function<void(SceneObject&)> react;
    };
    const Case cases[] = {
        {"deactivated", [](SceneObject& o) { o.SetActive(false); }},
        {"destroyed", [](SceneObject& o) { Scene::Destroy(o); }},
        {"collider switched off", [](SceneObject& o) { o.GetComponent<Collider>()->SetEnabled(false); }},
    };
    Catcher::journal = &reports;
    // Two more targets overlap the same spot; reports go in the order the colliders joined.
    BoxCollider& second = Box("second", {0, 1, 10}, Vec3(1), 0, true);
    second.gameObject().AddComponent<Catcher>();
    BoxCollider& third = Box("third", {0, 1, 10}, Vec3(1), 0, true);
    third.gameObject().AddComponent<TriggerLog>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Catcher::react = c.react;
        SphereCollider& bullet = Sphere("bullet", {0, 1, 10}, 0.1f, 0, true);
        bullet.gameObject().AddComponent<TriggerLog>();
        bullet.gameObject().SetTag("Bullet");
        const Ref<SceneObject> shot = &bullet.gameObject();
        Step();
        // The gate and the ball met long ago (or never): only the bullet's pairs are new. The
        // second target catches it; the bullet and the third target hear nothing more of it.
        Lines got;
        for (const std::string& r : TakeReports())
            if (r.find("bullet") != std::string::npos) got.push_back(r);
        EXPECT_EQ(got, (Lines{"gate enter bullet", "bullet enter gate", "second caught bullet"}));
        Step();
        for (const std::string& r : TakeReports()) EXPECT_EQ(r.find("bullet"), std::string::npos) << r;
        if (shot) Scene::Destroy(*shot);
        Step();
        TakeReports();
    }
    Catcher::journal = nullptr;
}

TEST_F(TriggerTest, AClearedSceneLeavesAnEmptyWorld) {
    MoveBall(10);
    Step();
    ASSERT_EQ(Physics::GetStats().colliders, 2u);
    scene.Clear();
    EXPECT_EQ(Physics::GetStats().colliders, 0u);
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 20));
    Step();
    TakeReports();
    // A new scene's colliders meet as strangers.
    BoxCollider& again = Box("again", {0, 1, 10}, Vec3(1), 0, true);
    again.gameObject().AddComponent<TriggerLog>();
    Sphere("ball", {0, 1, 10}, 0.1f).gameObject().AddComponent<TriggerLog>();
    Step();
    EXPECT_EQ(TakeReports(), (Lines{"again enter ball", "ball enter again"}));
}

TEST_F(TriggerTest, BoundsPastTheWorldLimitAreSkippedWithOneLogLineAndRejoinWhenBack) {
    struct Case {
        const char* name;
        std::function<void(SphereCollider&)> leave;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"centre at 1e38",
         [](SphereCollider& s) {
             s.transform().SetLocalPosition({0, 1, 1e38f});
         }},
        {"just past the limit",
         [](SphereCollider& s) {
             s.transform().SetLocalPosition({1e6f, 1, 10});
         }},
        {"radius of 1e30", [](SphereCollider& s) { s.radius = 1e30f; }},
        {"infinite scale", [inf](SphereCollider& s) { s.transform().SetLocalScale(Vec3(inf)); }},
        {"position not a number",
         [](SphereCollider& s) {
             s.transform().SetLocalPosition({0, std::nanf(""), 10});
         }},
    };
    ball.gameObject().SetActive(false);
    Step();
    TakeReports();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SphereCollider& probe = Sphere("probe", {0, 1, 10}, 0.1f);
        probe.gameObject().AddComponent<TriggerLog>();
        Step();
        ASSERT_EQ(TakeReports(), (Lines{"gate enter probe", "probe enter gate"}));
        Log::Clear();
        // Left out however many frames it stays out, and logged once.
        for (int frame = 0; frame < 3; ++frame) {
            c.leave(probe);
            Step();
        }
        EXPECT_TRUE(TakeReports().empty());
        size_t lines = 0;
        for (const Log::Line& line : Log::Lines())
            if (line.text.find("collider on 'probe' skipped") != std::string::npos &&
                line.text.find("past the world limit (settings worldLimit)") != std::string::npos)
                ++lines;
        EXPECT_EQ(lines, 1u);
        // The rest of the world answers as before.
        EXPECT_EQ(NameOf(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 20)->collider), "gate");
        std::vector<Collider*> found;
        EXPECT_EQ(Physics::OverlapBox({0, 1, 10}, Vec3(2), LayerMask::All(), found), 1u);
        // Back within the limit, it joins again; leaving once more is not logged again.
        probe.radius = 0.1f;
        probe.transform().SetLocalScale(Vec3(1));
        probe.transform().SetLocalPosition({0, 1, 10});
        Step();
        EXPECT_EQ(TakeReports(), (Lines{"gate enter probe", "probe enter gate"}));
        c.leave(probe);
        Step();
        EXPECT_TRUE(TakeReports().empty());
        EXPECT_EQ(Log::Lines().size(), lines);
        Scene::Destroy(probe.gameObject());
        Step();
    }
}

TEST_F(TriggerTest, QueriesReachingPastTheWorldLimitFindNothing) {
    EXPECT_FALSE(Physics::Raycast({0, 1, -1e30f}, {0, 0, 1}, 20));
    EXPECT_FALSE(Physics::SphereCast({0, 1, 0}, 1e30f, {0, 0, 1}, 20));
    std::vector<Collider*> found;
    EXPECT_EQ(Physics::OverlapBox({0, 1, 10}, Vec3(std::numeric_limits<float>::infinity()), LayerMask::All(), found),
              0u);
    EXPECT_EQ(NameOf(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 20)->collider), "gate");
}

}  // namespace
