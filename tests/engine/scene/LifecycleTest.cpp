// The component life cycle as a table: each case builds a little tree, does one thing to it and
// checks the hooks that ran (through the end of one frame) and the states right after.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/reflect/Description.h"
#include "engine/scene/Scene.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

using Lines = std::vector<std::string>;
// While this is null, Note writes nothing; otherwise it points at the running fixture's log, which
// it does not own.
Lines* journal = nullptr;
// The label member of Probe reads this during construction, so it has to be set before
// AddComponent; changing it later leaves existing probes as they are.
std::string nextLabel;

/// Journals its hooks as "label.Hook"; `onDisable` runs inside its OnDisable.
class Probe : public Component {
public:
    std::string label = nextLabel;
    std::function<void()> onDisable;
    void Note(const char* hook) {
        if (journal) journal->push_back(label + "." + hook);
    }
    void OnCreate() override { Note("Create"); }
    void OnStart() override { Note("Start"); }
    void OnUpdate() override { Note("Update"); }
    void OnEnable() override { Note("Enable"); }
    void OnDisable() override {
        // The note is written before the callback runs, so hooks set off by the callback come
        // after this line in the journal. The expected lists with nested destruction rely on that
        // order.
        Note("Disable");
        if (onDisable) onDisable();
    }
    void OnDestroy() override { Note("Destroy"); }
    static void Describe(Description<Probe>&) {}
};

// Runs the table's cases against one scene, finding probes by label in `probes` and collecting
// their hooks in `log`. The members are public, and Step is lifted to public, because the lambdas
// reach them through a LifecycleTest reference; a TEST_F body is a derived class and could not use
// protected members that way.
class LifecycleTest : public testing_support::SceneFixture {
public:
    using SceneFixture::Step;
    LifecycleTest() {
        RegisterComponent<Probe>("Probe");
        journal = &log;
    }
    // The log dies with this class, before the base fixture does. Without the reset, a hook that
    // ran during the base's teardown would write into a destroyed vector.
    ~LifecycleTest() override { journal = nullptr; }

    /// An object `name` (under `parent`) with a probe of the same label. A probe that starts
    /// disabled is added while the object is inactive, so it never sees an OnEnable.
    Probe& Add(const std::string& name, SceneObject* parent = nullptr, bool active = true, bool enabled = true) {
        SceneObject& o = Make(name, parent);
        // With `enabled` false the object is held inactive whatever `active` says, so the probe
        // can be switched off before any hook is due. Add("a", nullptr, true, false) thus goes
        // inactive, attached, disabled, active, which leaves the probe in Created with OnCreate as
        // its one hook.
        o.SetActive(active && enabled);
        Probe& p = Attach(o, name);
        if (!enabled) {
            p.SetEnabled(false);
            o.SetActive(active);
        }
        return p;
    }
    /// Adds a probe to an existing object.
    Probe& Attach(SceneObject& o, const std::string& label) {
        nextLabel = label;  // the first hook may run inside AddComponent
        Probe& p = o.AddComponent<Probe>();
        // The map holds plain pointers, and a label used twice keeps the newer probe. An entry
        // must not be followed once the frame that ends its probe has finished.
        probes[label] = &p;
        return p;
    }
    // Goes from the probe's label to its object, so "sibling" and "a" give the same object when
    // both probes sit on it. An unknown label makes `at` throw.
    SceneObject& Obj(const std::string& name) { return probes.at(name)->gameObject(); }
    Probe& P(const std::string& name) { return *probes.at(name); }

    std::map<std::string, Probe*> probes;
    Lines log;
};

}  // namespace

TEST_F(LifecycleTest, EveryTransitionRunsItsHookOnce) {
    using S = LifeState;
    // One row of the table. Hooks that `setup` causes are thrown away; `hooks` must match the rest
    // exactly, order included.
    struct Case {
        const char* what;
        std::function<void(LifecycleTest&)> setup;
        std::function<void(LifecycleTest&)> act;
        Lines hooks;  // during act and the frame after it
        std::vector<std::pair<const char*, LifeState>> statesAfterAct;
    };
    const std::vector<Case> cases = {
        {"added to an active object: created and enabled, started in the next frame",
         [](auto&) {},
         [](auto& t) { t.Add("a"); },
         {"a.Create", "a.Enable", "a.Start", "a.Update"},
         {{"a", S::Enabled}}},
        {"added to an inactive object: nothing until it activates",
         [](auto&) {},
         [](auto& t) { t.Add("a", nullptr, false); },
         {},
         {{"a", S::Attached}}},
        {"first activation: created, enabled and started",
         [](auto& t) { t.Add("a", nullptr, false); },
         [](auto& t) { t.Obj("a").SetActive(true); },
         {"a.Create", "a.Enable", "a.Start", "a.Update"},
         {{"a", S::Enabled}}},
        {"disabled before its first start: back to created, never started",
         [](auto& t) { t.Add("a"); },
         [](auto& t) { t.P("a").SetEnabled(false); },
         {"a.Disable"},
         {{"a", S::Created}}},
        {"enabled, disabled and enabled again before the start phase: started once",
         [](auto& t) { t.Add("a"); },
         [](auto& t) {
             // No frame has run since the probe was added, so its start is still outstanding
             // across both calls, and the expected list holds a single "a.Start".
             t.P("a").SetEnabled(false);
             t.P("a").SetEnabled(true);
         },
         {"a.Disable", "a.Enable", "a.Start", "a.Update"},
         {{"a", S::Enabled}}},
        {"a started component disabled",
         [](auto& t) {
             t.Add("a");
             // This frame takes the probe past OnStart. That is why disabling it now ends in
             // Disabled, while the unstarted probe two rows up fell back to Created.
             t.Step();
         },
         [](auto& t) { t.P("a").SetEnabled(false); },
         {"a.Disable"},
         {{"a", S::Disabled}}},
        {"a disabled one enabled again: no second start",
         [](auto& t) {
             t.Add("a");
             t.Step();
             t.P("a").SetEnabled(false);
         },
         [](auto& t) { t.P("a").SetEnabled(true); },
         {"a.Enable", "a.Update"},
         {{"a", S::Started}}},
        {"activation of a parent with an inactive child and a disabled component below",
         [](auto& t) {
             // The parent is inactive while the tree is built, so none of the probes below it has
             // had a hook when the act begins. A disabled component does not hold back its
             // object's children: "disabled" gets just OnCreate, yet "grandchild" beneath it is
             // created, enabled and started.
             t.Add("parent", nullptr, false);
             t.Add("off", &t.Obj("parent"), false);
             t.Add("disabled", &t.Obj("parent"), true, false);
             t.Add("grandchild", &t.Obj("disabled"));
         },
         [](auto& t) { t.Obj("parent").SetActive(true); },
         {"parent.Create", "parent.Enable", "disabled.Create", "grandchild.Create", "grandchild.Enable", "parent.Start",
          "grandchild.Start", "parent.Update", "grandchild.Update"},
         {{"parent", S::Enabled}, {"off", S::Attached}, {"disabled", S::Created}, {"grandchild", S::Enabled}}},
        {"deactivation of a parent: its active subtree disabled, parents first",
         [](auto& t) {
             t.Add("parent");
             t.Add("child", &t.Obj("parent"));
             t.Add("off", &t.Obj("parent"));
             // This probe was added active, so it has been created and enabled, then is switched
             // off before its first frame. It rests in Created, and the parent's deactivation has
             // nothing left to disable there.
             t.Obj("off").SetActive(false);
             t.Step();
         },
         [](auto& t) { t.Obj("parent").SetActive(false); },
         {"parent.Disable", "child.Disable"},
         {{"parent", S::Disabled}, {"child", S::Disabled}, {"off", S::Created}}},
        {"Destroy(component) of an enabled one: OnDisable now, OnDestroy at the end of the frame",
         [](auto& t) { t.Add("a"); },
         [](auto& t) { Scene::Destroy(t.P("a")); },
         {"a.Disable", "a.Destroy"},
         {{"a", S::Destroyed}}},
        {"Destroy(component) never created: no hook at all",
         [](auto& t) { t.Add("a", nullptr, false); },
         [](auto& t) { Scene::Destroy(t.P("a")); },
         {},
         {{"a", S::Gone}}},
        {"Destroy(component) of a created, disabled one: only OnDestroy",
         [](auto& t) { t.Add("a", nullptr, true, false); },
         [](auto& t) { Scene::Destroy(t.P("a")); },
         {"a.Destroy"},
         {{"a", S::Destroyed}}},
        {"destroying a parent: children disabled first, OnDestroy parents first",
         [](auto& t) {
             t.Add("parent");
             t.Add("child", &t.Obj("parent"));
         },
         [](auto& t) { Scene::Destroy(t.Obj("parent")); },
         {"child.Disable", "parent.Disable", "parent.Destroy", "child.Destroy"},
         {{"parent", S::Destroyed}, {"child", S::Destroyed}}},
        {"destruction of its own object inside OnDisable",
         [](auto& t) {
             Probe& a = t.Add("a");
             t.Attach(a.gameObject(), "sibling");
             t.Step();
             // Set after the frame so that it fires during the act, in the middle of the walk over
             // the object's components. Both probes must still get OnDisable exactly once, though
             // deactivation and destruction each call for it.
             a.onDisable = [&a] { Scene::Destroy(a.gameObject()); };
         },
         [](auto& t) { t.Obj("a").SetActive(false); },
         {"a.Disable", "sibling.Disable", "a.Destroy", "sibling.Destroy"},
         {{"a", S::Destroyed}, {"sibling", S::Destroyed}}},
        {"destruction of another object inside OnDisable",
         [](auto& t) {
             Probe& a = t.Add("a");
             t.Add("b");
             t.Step();
             // The victim is disabled inside the hook of "a", but its OnDestroy waits for the end
             // of the frame.
             a.onDisable = [&t] { Scene::Destroy(t.Obj("b")); };
         },
         [](auto& t) { t.P("a").SetEnabled(false); },
         {"a.Disable", "b.Disable", "b.Destroy"},
         {{"a", S::Disabled}, {"b", S::Destroyed}}},
        {"destroying the component itself inside its OnDisable",
         [](auto& t) {
             Probe& a = t.Add("a");
             // The component is already being disabled when it is destroyed, so OnDisable must not
             // run a second time.
             a.onDisable = [&a] { Scene::Destroy(a); };
         },
         [](auto& t) { t.P("a").SetEnabled(false); },
         {"a.Disable", "a.Destroy"},
         {{"a", S::Destroyed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scene is emptied before the map is, and the log is cleared after setup, so hooks
        // left from the previous case or caused by setup cannot reach the comparison.
        scene.Clear();
        probes.clear();
        c.setup(*this);
        log.clear();
        c.act(*this);
        // States are read before Step, since the frame would turn Enabled into Started and finish
        // off destroyed probes. The casts let a failure print plain numbers.
        for (const auto& [name, state] : c.statesAfterAct) EXPECT_EQ(int(P(name).lifeState()), int(state)) << name;
        Step();
        EXPECT_EQ(log, c.hooks);
    }
}

TEST_F(LifecycleTest, DeepTreesCloneActivateAndDestroyWithoutRecursion) {
    // Deeper than any level needs; a recursive walk per level would use native stack per level.
    constexpr int kDepth = 1000;
    // Silences the journal, as this test checks states and counts instead of thousands of hook
    // lines.
    journal = nullptr;
    SceneObject& root = Make("root");
    SceneObject* at = &root;
    for (int i = 0; i < kDepth; ++i) {
        at = &Make("n", at);
        // The root carries no probe, so each tree has 1000 probes but 1001 objects. After the loop
        // `at` is the deepest object of the original.
        at->AddComponent<Probe>();
    }
    SceneObject& copy = Scene::Clone(root);
    int depth = 0;
    // Follows single children down and stops at the leaf, which has none, so it counts the 1000
    // links below the root.
    for (const Transform* t = &copy.transform(); t->childCount() == 1; t = &t->GetChild(0)) ++depth;
    EXPECT_EQ(depth, kDepth);
    EXPECT_NE(copy.GetComponentInChildren<Probe>(), nullptr);

    copy.SetActive(false);
    // The original must stay untouched when its copy is switched off.
    EXPECT_EQ(at->GetComponent<Probe>()->lifeState(), LifeState::Enabled);
    std::vector<Probe*> probesBelow;
    copy.GetComponentsInChildren(probesBelow, true);
    ASSERT_EQ(probesBelow.size(), size_t(kDepth));
    // No frame has run yet, so a disabled probe falls back to Created, not Disabled.
    EXPECT_EQ(probesBelow.back()->lifeState(), LifeState::Created);
    copy.SetActive(true);
    EXPECT_EQ(probesBelow.back()->lifeState(), LifeState::Enabled);

    std::vector<SceneObject*> all;
    scene.CollectObjects(all);
    // Both trees with their roots: 2 x 1001 = 2002 objects.
    EXPECT_EQ(all.size(), size_t(2 * (kDepth + 1)));
    Scene::Destroy(root);
    Scene::Destroy(copy);
    Step();
    EXPECT_EQ(scene.ObjectCount(), 0u);
}
