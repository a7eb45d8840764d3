/*
 * Exercises a scene through small components: hook order, cloning, references, reparenting,
 * routines, limits, look-ups and activity stamps. Recorder writes its hooks through a global
 * journal pointer that SceneTest aims at its own log while a test runs, so a test acts, compares
 * the log and often clears it before the next act. Creating, enabling and disabling show up at
 * once, whereas OnStart, OnUpdate and OnDestroy need Step to run a frame. Tests that build further
 * scenes make the fixture's scene current again afterwards, because code such as Reactor works on
 * the current one.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/reflect/Description.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Waits.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {
// Null outside a SceneTest, in which case Note drops the hook. The vector belongs to the fixture.
std::vector<std::string>* journal = nullptr;
// Labels must be in place before AddComponent returns, since OnCreate runs inside it.
std::string nextLabel;

/// Writes every hook it receives into the journal as "name.Hook".
class Recorder : public Component {
public:
    std::string label = nextLabel;
    // Switched on from OnStart if set and still alive, which lets a test activate an object in the
    // middle of the start phase.
    Ref<SceneObject> activateOnStart;
    void Note(const char* hook) {
        if (journal) journal->push_back(label + "." + hook);
    }
    void OnCreate() override { Note("Create"); }
    void OnStart() override {
        Note("Start");
        if (activateOnStart) activateOnStart->SetActive(true);
    }
    void OnUpdate() override { Note("Update"); }
    void OnEnable() override { Note("Enable"); }
    void OnDisable() override { Note("Disable"); }
    void OnDestroy() override { Note("Destroy"); }
    static void Describe(Description<Recorder>& d) {
        d.Field("label", &Recorder::label);
        d.Field("activateOnStart", &Recorder::activateOnStart);
    }
};

/// A designer field that points into its own tree, one that points outside, and a working field.
class Holder : public Component {
public:
    Ref<SceneObject> own;
    Ref<SceneObject> outside;
    Ref<Recorder> recorder;
    int designerValue = 0;
    int hits = 0;
    // What is listed with Field is carried over by a clone, with references into the cloned tree
    // redirected to the copy. `hits` is listed with State and starts fresh, so in the clone test 5
    // survives and 9 does not.
    static void Describe(Description<Holder>& d) {
        d.Field("own", &Holder::own);
        d.Field("outside", &Holder::outside);
        d.Field("recorder", &Holder::recorder);
        d.Field("designerValue", &Holder::designerValue);
        d.State("hits", &Holder::hits);
    }
};

class SceneTest : public testing_support::SceneFixture {
protected:
    SceneTest() {
        RegisterComponent<Recorder>("Recorder");
        RegisterComponent<Holder>("Holder");
        journal = &log;
    }
    // The log is destroyed before the base fixture, so the pointer must be cleared here, or a hook
    // during the base's teardown would write to a dead vector.
    ~SceneTest() override { journal = nullptr; }

    Recorder& Rec(SceneObject& o, const std::string& label) {
        nextLabel = label;
        return o.AddComponent<Recorder>();
    }
    std::vector<std::string> log;
};

using Lines = std::vector<std::string>;
}  // namespace

TEST_F(SceneTest, HooksRunInFrameOrderAndFollowActivation) {
    SceneObject& a = Make("a");
    SceneObject& b = Make("b");
    b.SetActive(false);
    Rec(a, "a");
    Rec(b, "b");  // inactive: nothing yet, not even OnCreate
    EXPECT_EQ(log, (Lines{"a.Create", "a.Enable"}));
    log.clear();

    Step();
    EXPECT_EQ(log, (Lines{"a.Start", "a.Update"}));
    log.clear();

    // OnCreate and OnEnable run inside this call. OnStart waits for the frame, where it comes
    // before every OnUpdate, including that of "a", which was started earlier.
    b.SetActive(true);
    Step();
    EXPECT_EQ(log, (Lines{"b.Create", "b.Enable", "b.Start", "a.Update", "b.Update"}));
    log.clear();

    b.SetActive(false);
    b.SetActive(true);
    Step();
    // Re-activation: no second OnCreate or OnStart.
    EXPECT_EQ(log, (Lines{"b.Disable", "b.Enable", "a.Update", "b.Update"}));
    log.clear();

    // OnDisable runs at once, and "a" gets no further OnUpdate. Its OnDestroy comes after the
    // updates of the frame, hence "b.Update" before "a.Destroy".
    Scene::Destroy(a);
    EXPECT_EQ(log, (Lines{"a.Disable"}));
    Step();
    EXPECT_EQ(log, (Lines{"a.Disable", "b.Update", "a.Destroy"}));
}

TEST_F(SceneTest, OnStartRunsOnceIncludingObjectsActivatedByAnotherOnStart) {
    SceneObject& late = Make("late");
    late.SetActive(false);
    Rec(late, "late");
    SceneObject& first = Make("first");
    // "late" was made before "first", so it comes first in the update order even though it is
    // activated by the other's OnStart.
    Rec(first, "first").activateOnStart = &late;
    log.clear();

    Step();
    // "late" is set up before the first OnUpdate of the frame it was activated in.
    EXPECT_EQ(log, (Lines{"first.Start", "late.Create", "late.Enable", "late.Start", "late.Update", "first.Update"}));
    log.clear();
    // Three more frames must not bring a second start.
    Step(3);
    EXPECT_EQ(std::count(log.begin(), log.end(), "late.Start"), 0);
}

TEST_F(SceneTest, ParentDeactivationReachesChildrenButNotTheirOwnFlags) {
    SceneObject& parent = Make("parent");
    SceneObject& child = Make("child", &parent);
    SceneObject& off = Make("off", &parent);
    off.SetActive(false);
    Rec(child, "child");
    // This object is off by its own flag, so its recorder is not created and adds nothing to the
    // log, either here or when the parent is switched on again.
    Rec(off, "off");
    log.clear();
    parent.SetActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    parent.SetActive(true);
    EXPECT_EQ(log, (Lines{"child.Disable", "child.Enable"}));
    EXPECT_FALSE(off.activeInHierarchy());
}

TEST_F(SceneTest, CloneRemapsReferencesIntoTheCopyAndKeepsOutsideOnes) {
    SceneObject& outside = Make("Outside");
    SceneObject& source = Make("Gate");
    SceneObject& label = Make("Label", &source);
    Recorder& rec = Rec(label, "label");
    Holder& h = source.AddComponent<Holder>();
    // `own` and `recorder` point into the tree that is about to be cloned, `outside` at a separate
    // root. The copy must redirect the first two to its own Label and leave the third as it is.
    h.own = &label;
    h.outside = &outside;
    h.recorder = &rec;
    h.designerValue = 5;
    h.hits = 9;
    source.transform().SetLocalPosition({1, 2, 3});

    SceneObject& copy = Scene::Clone(source);
    Holder* c = copy.GetComponent<Holder>();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(copy.transform().childCount(), 1);
    SceneObject& copyLabel = copy.transform().GetChild(0).gameObject();
    EXPECT_EQ(c->own.Get(), &copyLabel);
    EXPECT_EQ(c->recorder.Get(), copyLabel.GetComponent<Recorder>());
    EXPECT_EQ(c->outside.Get(), &outside);
    EXPECT_EQ(c->designerValue, 5);
    EXPECT_EQ(c->hits, 0);  // working fields start fresh
    EXPECT_EQ(copy.name(), "Gate(Clone)");
    EXPECT_EQ(copy.transform().position(), Vec3(1, 2, 3));
    // An active clone is created inside the clone call.
    EXPECT_EQ(log.back(), "label.Enable");
}

TEST_F(SceneTest, ClonesOfClonesGrowTheirNamesOnlyUpToTheCap) {
    SceneObject* at = &Make("Bullet");
    for (int generation = 1; generation <= 60; ++generation) {
        at = &Scene::Clone(*at);
        if (generation == 2) {
            EXPECT_EQ(at->name(), "Bullet(Clone)(Clone)");
        }
    }
    // 6 + 60 x 7 characters, cut at the cap in the middle of a suffix.
    EXPECT_EQ(at->name().size(), Scene::kMaxCloneName);
    // rfind with position 0 tests for a prefix, so the cut must come off the end of the name and
    // leave its head intact.
    EXPECT_EQ(at->name().rfind("Bullet(Clone)(Clone)", 0), 0u);
    EXPECT_EQ(Scene::Clone(*at).name(), at->name()) << "a name at the cap stays at it";
    // Clones at the cap hold one string between them: renaming one leaves the others' names.
    const std::string capped = at->name();
    SceneObject& renamed = Scene::Clone(*at);
    SceneObject& sibling = Scene::Clone(renamed);
    renamed.SetName("Renamed");
    EXPECT_EQ(renamed.name(), "Renamed");
    EXPECT_EQ(sibling.name(), capped);
    EXPECT_EQ(at->name(), capped);
    // After the rename the name is short again, so a clone's suffix fits and is appended as usual.
    EXPECT_EQ(Scene::Clone(renamed).name(), "Renamed(Clone)");
}

TEST_F(SceneTest, RefTestsFalseOnceItsTargetIsDestroyed) {
    SceneObject& o = Make("Bottle");
    Recorder& r = Rec(o, "r");
    Ref<SceneObject> obj = &o;
    Ref<Recorder> comp = &r;
    EXPECT_TRUE(obj);
    EXPECT_TRUE(comp);
    Scene::Destroy(o);
    // Checked before any frame has run: a reference turns false on the call to Destroy, not when
    // the object is finally removed, and the component's reference follows its object's.
    EXPECT_FALSE(obj);
    EXPECT_FALSE(comp);
    Step();
    EXPECT_FALSE(obj);
    // Get on a dead reference gives null, while going through the arrow asserts, as the next test
    // shows.
    EXPECT_EQ(obj.Get(), nullptr);
}

TEST_F(SceneTest, UsingADeadRefAssertsWithTheObjectsName) {
    SceneObject& o = Make("Chest box 7");
    Ref<SceneObject> obj = &o;
    Scene::Destroy(o);
    Step();
    // The statement runs in a child process, so the failed assertion ends that one and not the
    // test run. The text is a pattern searched for in its error output.
    EXPECT_DEATH((void)obj->name(), "destroyed object 'Chest box 7'");
}

TEST_F(SceneTest, ADeadRefNamesOnlyTheHeadOfALongName) {
    // Every handle keeps its object's name after death: a scene of capped clone names kept them
    // whole, once for the object and once a component.
    SceneObject& o = Make("Recoil" + std::string(300, 'x'));
    Ref<SceneObject> obj = &o;
    Scene::Destroy(o);
    Step();
    // The kept head is eight characters, "Recoil" and two of the 300 x, followed by three dots,
    // which are escaped because the text is a pattern. "Chest box 7" in the test above has 11
    // characters, the same as eight plus the dots, and is shown whole.
    EXPECT_DEATH((void)obj->name(), "destroyed object 'Recoilxx\\.\\.\\.'");
}

TEST_F(SceneTest, NothingCanBeAttachedToADestroyedObject) {
    SceneObject& dead = Make("Crate");
    SceneObject& loose = Make("Loose");
    Scene::Destroy(dead);
    // No frame has run, so the crate is destroyed but not yet removed, and it must already refuse
    // children. Each death check runs in a child process and leaves this scene unchanged.
    EXPECT_DEATH(Make("Child", &dead), "under destroyed 'Crate'");
    EXPECT_DEATH(loose.transform().SetParent(&dead.transform()), "re-parent 'Loose'");
}

TEST_F(SceneTest, TransformKeepsOrDropsWorldPlacementWhenReparented) {
    SceneObject& parent = Make("parent");
    parent.transform().SetLocalPosition({10, 0, 0});
    parent.transform().SetLocalEulerAngles({0, 90, 0});
    parent.transform().SetLocalScale({2, 2, 2});
    SceneObject& a = Make("a");
    a.transform().SetLocalPosition({1, 0, 0});
    // Keeping the world placement means new local values. The offset from the parent is (-9,0,0);
    // turned back by 90 degrees and halved it becomes local (0,0,-4.5), and a local scale of 0.5
    // under the parent's 2 gives 1 again.
    a.transform().SetParent(&parent.transform(), true);
    EXPECT_NEAR(glm::length(a.transform().position() - Vec3(1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(a.transform().lossyScale().x, 1.0f, 1e-5f);

    SceneObject& b = Make("b");
    b.transform().SetLocalPosition({0, 0, 1});
    b.transform().SetParent(&parent.transform(), false);
    // Local (0,0,1) under a parent turned 90 about Y and scaled 2: two units along +X.
    EXPECT_NEAR(glm::length(b.transform().position() - Vec3(12, 0, 0)), 0.0f, 1e-5f);
    // The way back: (12,0,0) less the parent's 10 leaves 2 along X, which turns to Z and halves to
    // (0,0,1).
    EXPECT_NEAR(glm::length(parent.transform().InverseTransformPoint(Vec3(12, 0, 0)) - Vec3(0, 0, 1)), 0.0f, 1e-5f);
    // Children keep the order in which they were attached, so `a` is 0 and `b` is 1.
    EXPECT_EQ(&parent.transform().GetChild(1), &b.transform());
}

TEST_F(SceneTest, RoutinesStopWhenTheirOwnerIsDeactivatedOrDestroyed) {
    struct Probe {
        int steps = 0;
        bool localDestroyed = false;
    };
    // A local of the routine whose destructor reports that the coroutine frame is gone. The loop
    // in Run has no end, so the destructor runs only when the routine is destroyed from outside.
    struct Guard {
        Probe* p;
        ~Guard() { p->localDestroyed = true; }
    };
    struct Body {
        // A static function that takes a pointer keeps all it needs in the coroutine frame. A
        // lambda with captures would leave the frame relying on the closure object staying alive.
        static Routine Run(Probe* p) {
            Guard g{p};
            for (;;) {
                ++p->steps;
                co_await NextFrame{};
            }
        }
    };
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
        Probe probe;
        SceneObject& o = Make("owner");
        Recorder& r = Rec(o, "r");
        r.StartRoutine(Body::Run(&probe));
        Step(2);
        // One pass runs up to the first co_await when the routine is started, then one for each of
        // the two frames: 1 + 2 = 3.
        EXPECT_EQ(probe.steps, 3);
        if (destroy)
            Scene::Destroy(o);
        else
            o.SetActive(false);
        // Tested before the next frame, so the routine's locals must be destroyed within the call
        // that stops it, not merely left suspended.
        EXPECT_TRUE(probe.localDestroyed);
        Step(2);
        EXPECT_EQ(probe.steps, 3);
        // The deactivated owner still exists and would stay in the scene during the second pass,
        // so it is removed here.
        if (!destroy) Scene::Destroy(o);
        Step();
    }
}

namespace {
/// Game code that reacts to its own end: spawns objects, adds components, destroys others.
class Reactor : public Component {
public:
    enum class Does { Nothing, SpawnOnDestroy, DestroyOnDestroy, AddOnDisable, StartOnDisable };
    Does does = Does::Nothing;
    Ref<SceneObject> victim;
    int spawned = 0;
    static Routine Forever(int* steps) {
        for (;;) {
            ++*steps;
            co_await NextFrame{};
        }
    }
    // Counter owned by the test. It must be set before StartOnDisable takes effect, because
    // Forever writes through it without a check.
    int* routineSteps = nullptr;
    void OnDestroy() override {
        if (does == Does::SpawnOnDestroy)
            for (int i = 0; i < 64; ++i, ++spawned) Scene::Current().CreateObject("spark");
        if (does == Does::DestroyOnDestroy && victim) Scene::Destroy(*victim);
    }
    // The added reactors keep `does` at Nothing, so being disabled in turn they add no more and
    // the growth ends at 16.
    void OnDisable() override {
        if (does == Does::AddOnDisable)
            for (int i = 0; i < 16; ++i) gameObject().AddComponent<Reactor>();
        if (does == Does::StartOnDisable) StartRoutine(Forever(routineSteps));
    }
};
}  // namespace

// Hooks that run while the scene tears things down must not pull the containers it walks from
// under it, nor leave it pointing at freed objects.
TEST_F(SceneTest, HooksDuringDestructionMayCreateAndDestroyObjects) {
    {
        SCOPED_TRACE("a destroyed component's OnDestroy spawns objects");
        SceneObject& holder = Make("holder");
        Reactor& r = holder.AddComponent<Reactor>();
        r.does = Reactor::Does::SpawnOnDestroy;
        Make("bystander");  // the scene walks on past the holder after its hook
        // Only the component is destroyed below, so the holder stays in this count, and the frame
        // adds exactly the 64 sparks.
        const size_t before = scene.ObjectCount();
        Scene::Destroy(r);
        Step();
        EXPECT_EQ(scene.ObjectCount(), before + 64);
        // A second frame walks the scene with the new sparks in it.
        Step();
    }
    {
        SCOPED_TRACE("a destroyed component's OnDestroy destroys another object");
        SceneObject& holder = Make("holder2");
        SceneObject& victim = Make("victim");
        Recorder& rec = Rec(victim, "victim");
        Reactor& r = holder.AddComponent<Reactor>();
        r.does = Reactor::Does::DestroyOnDestroy;
        r.victim = &victim;
        // The victim is destroyed from an OnDestroy, while the frame is already clearing up. It
        // must still be gone by the end of that same Step, from the look-up and from the object
        // list, with its own OnDestroy run.
        Scene::Destroy(r);
        Step();
        EXPECT_EQ(scene.Find("victim"), nullptr);
        std::vector<SceneObject*> all;
        scene.CollectObjects(all);
        for (SceneObject* o : all) EXPECT_NE(o->name(), "victim");
        EXPECT_NE(std::find(log.begin(), log.end(), "victim.Destroy"), log.end());
        (void)rec;
    }
    {
        SCOPED_TRACE("OnDisable of a destroyed object adds components to it");
        SceneObject& o = Make("adder");
        // Sixteen components are added while the object's own components are being disabled, so
        // the walk must survive that list growing under it.
        o.AddComponent<Reactor>().does = Reactor::Does::AddOnDisable;
        Scene::Destroy(o);
        Step();
        EXPECT_EQ(scene.Find("adder"), nullptr);
    }
    {
        SCOPED_TRACE("OnDisable of a destroyed object starts a routine on it");
        int steps = 0;
        SceneObject& o = Make("starter");
        Reactor& r = o.AddComponent<Reactor>();
        r.does = Reactor::Does::StartOnDisable;
        r.routineSteps = &steps;
        Scene::Destroy(o);
        // A routine started from OnDisable must not remain on a destroyed object. `r` may still be
        // read here, as the object is not removed until the frame ends.
        EXPECT_EQ(r.RunningRoutineCount(), 0u);
        // The routine may have made its first pass inside the hook, so the count is compared with
        // this reading and not with zero.
        const int atDestroy = steps;
        Step();
        EXPECT_EQ(steps, atDestroy);
    }
}

TEST_F(SceneTest, LimitsRefuseATreeIntoItselfTooDeepOrPastTheBudgetChangingNothing) {
    using Kind = SceneLimitError::Kind;
    // Builds a single line of objects and returns the deepest. The root counts as generation 1, so
    // kMaxDepth leaves a result that cannot take a child.
    const auto chain = [](Scene& s, int generations) {
        SceneObject* at = &s.CreateObject("Root");
        for (int g = 1; g < generations; ++g) at = &s.CreateObject("N", &at->transform());
        return at;
    };
    struct Case {
        const char* name;
        /// Builds the scene and returns the action that breaks the limit.
        std::function<std::function<void()>(Scene&)> setup;
        Kind kind;
        const char* message;
    };
    const Case cases[] = {
        {"clone into itself",
         [](Scene& s) -> std::function<void()> {
             SceneObject& root = s.CreateObject("Root");
             SceneObject& child = s.CreateObject("Child", &root.transform());
             // Capturing references is fine here: the objects belong to the scene, which outlives
             // the returned action, while the locals of the setup do not.
             return [&root, &child] { Scene::Clone(root, &child.transform()); };
         },
         Kind::OwnSubtree, "cannot clone 'Root' into its own subtree ('Root/Child')"},
        {"clone past the depth bound",
         [&](Scene& s) -> std::function<void()> {
             SceneObject* deepest = chain(s, Scene::kMaxDepth);
             SceneObject& pair = s.CreateObject("Pair");
             s.CreateObject("Inner", &pair.transform());
             // The deepest object is at generation 1024, and Pair with its Inner needs two more,
             // hence the 1026 in the message. The height of the cloned tree counts, not just its
             // root.
             return [deepest, &pair] { Scene::Clone(pair, &deepest->transform()); };
         },
         Kind::Depth, "would nest 1026 generations deep, more than 1024"},
        {"re-parent past the depth bound",
         [&](Scene& s) -> std::function<void()> {
             SceneObject* deepest = chain(s, Scene::kMaxDepth);
             SceneObject& loose = s.CreateObject("Loose");
             return [deepest, &loose] { loose.transform().SetParent(&deepest->transform()); };
         },
         Kind::Depth, "cannot move 'Loose'"},
        {"create past the depth bound",
         [&](Scene& s) -> std::function<void()> {
             SceneObject* deepest = chain(s, Scene::kMaxDepth);
             return [&s, deepest] { s.CreateObject("Leaf", &deepest->transform()); };
         },
         Kind::Depth, "more than 1024 generations deep"},
        {"clone past the budget",
         [](Scene& s) -> std::function<void()> {
             // Two of the three places are taken, and the clone needs two more. Four would exceed
             // the budget, so it is refused as a whole instead of making one object and stopping.
             s.SetObjectBudget(3);
             SceneObject& a = s.CreateObject("A");
             s.CreateObject("B", &a.transform());
             return [&a] { Scene::Clone(a); };
         },
         Kind::Budget, "object budget of 3 objects (settings objectBudget) is used up cloning A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own scene, because one that has hit a limit refuses to create
        // anything afterwards.
        Scene local;
        const std::function<void()> act = c.setup(local);
        const size_t before = local.ObjectCount();
        try {
            act();
            ADD_FAILURE() << "no SceneLimitError";
        } catch (const SceneLimitError& e) {
            EXPECT_EQ(e.kind, c.kind);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // The count must match the one from before the action, so a refused clone leaves no
        // partial tree behind.
        EXPECT_EQ(local.ObjectCount(), before) << "nothing was made";
        ASSERT_NE(local.fault(), nullptr);
        EXPECT_THROW(local.CreateObject("After"), SceneLimitError) << "a scene past a limit makes nothing more";
    }
    scene.MakeCurrent();
}

// The kept world matrix must follow every change above it: compare with the product of the
// local placements after each step, bit for bit.
TEST_F(SceneTest, KeptWorldMatrixFollowsEveryChangeAboveIt) {
    SceneObject& root = Make("root");
    SceneObject& other = Make("other");
    SceneObject& mid = Make("mid", &root);
    SceneObject& leaf = Make("leaf", &mid);
    other.transform().SetLocalPosition({0, 5, 0});
    leaf.transform().SetLocalPosition({1, 2, 3});
    // Climbs from the object to its root and puts each ancestor's matrix on the left, giving root
    // x ... x leaf. The grouping matters, since floating-point products differ in their last bits
    // when grouped otherwise and the comparison is exact.
    const auto chain = [](const Transform& t) {
        Mat4 m(1.0f);
        for (const Transform* p = &t; p; p = p->parent())
            m = Trs(p->localPosition(), p->localRotation(), p->localScale()) * m;
        return m;
    };
    // Hides the fixture's Step inside this test, which runs no frames.
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on one another: each starts from the tree the previous one left. After the
    // leaf has moved to the first root, the last step must change the leaf but not mid.
    const Step steps[] = {
        {"root moved",
         [&] {
             root.transform().SetLocalPosition({10, 0, 0});
         }},
        {"mid turned",
         [&] {
             mid.transform().SetLocalEulerAngles({0, 90, 0});
         }},
        {"mid scaled",
         [&] {
             mid.transform().SetLocalScale({2, 1, 2});
         }},
        {"root placed in world",
         [&] {
             root.transform().SetPosition({-3, 1, 0});
         }},
        {"mid under another root", [&] { mid.transform().SetParent(&other.transform(), false); }},
        {"mid a root itself", [&] { mid.transform().SetParent(nullptr, true); }},
        {"leaf moved to the first root", [&] { leaf.transform().SetParent(&root.transform(), true); }},
        {"first root moved again",
         [&] {
             root.transform().SetLocalPosition({0, 0, 7});
         }},
    };
    // Has the matrix computed once before the first change, so that a kept value exists which that
    // change must make stale.
    leaf.transform().LocalToWorldMatrix();
    for (const Step& s : steps) {
        s.change();
        // The leaf is asked before mid, so while mid is its parent it cannot profit from mid
        // having just been brought up to date.
        EXPECT_EQ(leaf.transform().LocalToWorldMatrix(), chain(leaf.transform())) << s.what;
        EXPECT_EQ(mid.transform().LocalToWorldMatrix(), chain(mid.transform())) << s.what;
    }
    SceneObject& copy = scene.Clone(root, &other.transform(), false);
    // By now mid has left the first root and the leaf hangs directly under it, so child 0 of the
    // copy is the copied leaf.
    EXPECT_EQ(copy.transform().GetChild(0).LocalToWorldMatrix(), chain(copy.transform().GetChild(0)));
}

namespace {
// Left unregistered on purpose for the look-up test, whereas Ball, derived from it, is registered
// there.
class Shape : public Component {};
class Ball final : public Shape {
public:
    static void Describe(Description<Ball>&) {}
};
}  // namespace

// Look-ups answer by the registered type, so a base class finds its derived components, and a
// type that is never registered is still found.
TEST_F(SceneTest, LookUpsFindDerivedRegisteredAndUnregisteredTypes) {
    RegisterComponent<Ball>("Ball");
    SceneObject& a = Make("a");
    Holder& holder = a.AddComponent<Holder>();
    Ball& ball = a.AddComponent<Ball>();
    SceneObject& b = Make("b", &a);
    Shape& plain = b.AddComponent<Shape>();
    EXPECT_EQ(a.GetComponent<Shape>(), &ball);
    EXPECT_EQ(a.GetComponent<Ball>(), &ball);
    EXPECT_EQ(a.GetComponent<Holder>(), &holder);
    EXPECT_EQ(a.GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(a.GetComponent<Transform>(), &a.transform());
    // Asking for the common base gives the transform, ahead of the components added later.
    EXPECT_EQ(a.GetComponent<Component>(), &a.transform());
    EXPECT_EQ(b.GetComponent<Shape>(), &plain);
    EXPECT_EQ(b.GetComponent<Ball>(), nullptr);
    std::vector<Shape*> shapes;
    a.GetComponentsInChildren(shapes);
    // The order counts too: the object's own match comes before the one on its child.
    EXPECT_EQ(shapes, (std::vector<Shape*>{&ball, &plain}));
    int counted = 0;
    // Adds one for each of the two known shapes and ignores others, so a shape that is missed or
    // listed twice changes the total.
    for (Shape* s : Scene::All<Shape>()) counted += s == &ball || s == &plain;
    EXPECT_EQ(counted, 2);
}

// Lists of what is live per layer are rebuilt when the layer's stamp moves: every change that can
// start or stop a component there must move it, and a change elsewhere must leave it alone.
TEST_F(SceneTest, ActivityStampMovesWithEveryChangeOnItsLayersAndNoOther) {
    constexpr int kWatched = 3, kOther = 4;
    SceneObject& parent = Make("parent");
    SceneObject& child = Make("child", &parent);
    child.SetLayer(kWatched);
    Recorder& rec = Rec(child, "child");
    SceneObject& elsewhere = Make("elsewhere");
    elsewhere.SetLayer(kOther);
    Recorder& away = Rec(elsewhere, "away");
    SceneObject& off = Make("off");
    off.SetActive(false);
    const LayerMask watched = LayerMask::Of(kWatched);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool moves;
    };
    // The rows run in order on the same objects. The second, for instance, expects no movement
    // because the first has already switched the parent off.
    const Case cases[] = {
        {"the parent switched off", [&] { parent.SetActive(false); }, true},
        {"a flag set again to what it is", [&] { parent.SetActive(false); }, false},
        {"the parent switched on", [&] { parent.SetActive(true); }, true},
        {"the component disabled", [&] { rec.SetEnabled(false); }, true},
        {"the component enabled", [&] { rec.SetEnabled(true); }, true},
        {"a component on another layer disabled", [&] { away.SetEnabled(false); }, false},
        {"re-parented under an inactive object", [&] { child.transform().SetParent(&off.transform()); }, true},
        {"re-parented back", [&] { child.transform().SetParent(&parent.transform()); }, true},
        {"the object moved to another layer", [&] { child.SetLayer(kOther); }, true},
        {"an object moved in from another layer", [&] { elsewhere.SetLayer(kWatched); }, true},
        {"a component added", [&] { Rec(elsewhere, "more"); }, true},
        {"destroyed", [&] { Scene::Destroy(elsewhere); }, true},
        {"a new scene made and gone", [&] { Scene other; }, false},
    };
    for (const Case& c : cases) {
        const uint64_t before = scene.ActivityStamp(watched);
        c.change();
        // The last row constructs another scene, so the fixture's is made current again before its
        // stamp is read.
        scene.MakeCurrent();
        EXPECT_EQ(scene.ActivityStamp(watched) != before, c.moves) << c.what;
    }
    Scene fresh;
    // The fresh scene has seen no changes, yet its stamp must exceed that of a scene with many. A
    // list kept under an old scene's stamp therefore cannot pass for one of the new scene.
    EXPECT_GT(fresh.ActivityStamp(watched), scene.ActivityStamp(watched)) << "a stamp never repeats across scenes";
    scene.MakeCurrent();
}
