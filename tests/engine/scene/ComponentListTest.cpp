/*
 * Checks which components Scene::All yields for a type, in what order, and how a walk behaves when
 * its callback changes the scene. Counters carry a label, and the fixture's Walk turns a range
 * into a list of labels to compare. One test builds a scene of disabled, hidden, template and
 * cloned components and reads it through both filters. The other changes the scene in the middle
 * of a walk, then steps a frame and walks again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/reflect/Description.h"
#include "engine/scene/Scene.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

class Counter : public Component {
public:
    std::string label;
    static void Describe(Description<Counter>& d) { d.Field("label", &Counter::label); }
};
// Never asked for by its own type; it is there to show that a walk over Counter also yields
// subtypes.
class Special final : public Counter {};
class Other final : public Component {};

using Labels = std::vector<std::string>;

class ComponentListTest : public testing_support::SceneFixture {
public:
    ComponentListTest() { RegisterComponent<Counter>("Counter"); }

    template <class T = Counter>
    T& Add(const std::string& label, SceneObject* parent = nullptr) {
        // T needs a label member, which is why the test creates Other directly instead of through
        // here.
        T& c = Make(label, parent).AddComponent<T>();
        c.label = label;
        return c;
    }

protected:
    Labels Walk(ComponentFilter filter, const std::function<void(Counter&)>& visit = {}) {
        Labels seen;
        for (Counter* c : Scene::All<Counter>(filter)) {
            // The label is stored before visit runs, so a component that its own visit destroys
            // still appears in the result.
            seen.push_back(c->label);
            if (visit) visit(*c);
        }
        return seen;
    }
};

}  // namespace

TEST_F(ComponentListTest, HoldsEveryLiveComponentOfTheTypeOrItsSubtypesInCreationOrder) {
    // The list of a type made before and after its first use: both kinds show up, in order.
    Add("a");
    Other& other = Make("other").AddComponent<Other>();
    // This first walk happens with one Counter present; those added afterwards have to join the
    // same list. Other is no Counter and stays out.
    EXPECT_EQ(Walk(ComponentFilter::Live), (Labels{"a"}));
    Add<Special>("special");
    Counter& off = Add("off");
    off.SetEnabled(false);
    SceneObject& hidden = Make("hidden");
    hidden.SetActive(false);
    Add("underHidden", &hidden);
    scene.BeginBatch();
    SceneObject& templ = Make("template");
    templ.AddComponent<Counter>().label = "template";
    scene.MarkTemplate(templ);
    scene.EndBatch();

    // Live keeps components that are disabled or under an inactive object, and leaves out the
    // template's. ActiveAndEnabled also drops "off" and "underHidden".
    EXPECT_EQ(Walk(ComponentFilter::Live), (Labels{"a", "special", "off", "underHidden"}));
    EXPECT_EQ(Walk(ComponentFilter::ActiveAndEnabled), (Labels{"a", "special"}));

    size_t others = 0;
    // Adds one each time the walk yields this very object, so a total of 1 means it was listed
    // exactly once.
    for (Other* o : Scene::All<Other>()) others += o == &other;
    EXPECT_EQ(others, 1u);

    // A clone of the template is an ordinary live component, listed after the rest.
    Scene::Clone(templ);
    // The template's own component is not listed, so this last label can only belong to the clone.
    EXPECT_EQ(Walk(ComponentFilter::Live).back(), "template");
}

TEST_F(ComponentListTest, ARangeStaysSafeWhileItsComponentsChangeUnderIt) {
    struct Case {
        const char* what;
        ComponentFilter filter;
        // Runs when the walk reaches a, the first of a, b, c.
        std::function<void(ComponentListTest&, Counter& a, Counter& b, Counter& c)> act;
        // The labels expected from the walk during which act runs.
        Labels seen;
        // The labels expected from a second walk after one Step. Empty means that the second walk
        // is skipped.
        Labels seenNextFrame;
    };
    // Removals show at once: b is skipped in the running walk if destroyed, or if disabled under
    // ActiveAndEnabled. Additions do not: "d" is absent from the running walk and appears in the
    // next.
    const std::vector<Case> cases = {
        {"a later component destroyed",
         ComponentFilter::Live,
         [](auto&, Counter&, Counter& b, Counter&) { Scene::Destroy(b); },
         {"a", "c"},
         {"a", "c"}},
        {"a later object destroyed",
         ComponentFilter::ActiveAndEnabled,
         [](auto&, Counter&, Counter& b, Counter&) { Scene::Destroy(b.gameObject()); },
         {"a", "c"},
         {"a", "c"}},
        {"a later component disabled",
         ComponentFilter::ActiveAndEnabled,
         [](auto&, Counter&, Counter& b, Counter&) { b.SetEnabled(false); },
         {"a", "c"},
         {"a", "c"}},
        {"a later component disabled, all live ones",
         ComponentFilter::Live,
         [](auto&, Counter&, Counter& b, Counter&) { b.SetEnabled(false); },
         {"a", "b", "c"},
         {"a", "b", "c"}},
        {"a later object deactivated",
         ComponentFilter::ActiveAndEnabled,
         [](auto&, Counter&, Counter&, Counter& c) { c.gameObject().SetActive(false); },
         {"a", "b"},
         {"a", "b"}},
        {"the current one destroyed",
         ComponentFilter::ActiveAndEnabled,
         [](auto&, Counter& a, Counter&, Counter&) { Scene::Destroy(a); },
         {"a", "b", "c"},
         {"b", "c"}},
        {"one created",
         ComponentFilter::ActiveAndEnabled,
         [](ComponentListTest& t, Counter&, Counter&, Counter&) { t.Add("d"); },
         {"a", "b", "c"},
         {"a", "b", "c", "d"}},
        {"many created (the list grows)",
         ComponentFilter::Live,
         [](ComponentListTest& t, Counter&, Counter&, Counter&) {
             // Enough additions to make the list grow while the walk is under way; the walk must
             // still yield just a, b and c.
             for (int i = 0; i < 100; ++i) t.Add("n");
         },
         {"a", "b", "c"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's components, which would otherwise show up in this walk.
        scene.Clear();
        Counter& a = Add("a");
        Counter& b = Add("b");
        Counter& last = Add("c");
        bool acted = false;
        EXPECT_EQ(Walk(c.filter,
                       [&](Counter& at) {
                           // Lets act run a single time, when the walk stands on a, with b and c
                           // still ahead of it.
                           if (&at != &a || acted) return;
                           acted = true;
                           c.act(*this, a, b, last);
                       }),
                  c.seen);
        Step();  // destroyed components leave the lists at the end of the frame
        if (!c.seenNextFrame.empty()) {
            EXPECT_EQ(Walk(c.filter), c.seenNextFrame);
        }
    }
}
