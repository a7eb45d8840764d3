// Scene::Find names exactly one object or none: a step that two objects answer to is no match,
// so a path never picks one of two namesakes by accident.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Scene.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {
class FindTest : public testing_support::SceneFixture {};
}  // namespace

TEST_F(FindTest, APathMatchesOneObjectOrNothing) {
    SceneObject& a = Make("A");
    SceneObject& firstB = Make("B", &a);
    SceneObject& secondB = Make("B", &a);
    SceneObject& c = Make("C", &a);
    Make("Leaf", &firstB);
    Make("D");
    Make("D");
    SceneObject& g = Make("G", &Make("F", &Make("E")));
    SceneObject& offG = Make("Off", &g);
    offG.SetActive(false);

    struct Case {
        const char* path;
        const SceneObject* found;
    };
    const Case cases[] = {
        {"E/F/G", &g},         {"/E/F/G", &g}, {"A/C", &c},   {"E/F/G/Off", &offG},  // inactive objects are found too
        {"A/B", nullptr},                                                            // two children named B
        {"A/B/Leaf", nullptr},  // through an ambiguous step, even though only one B has a Leaf
        {"D", nullptr},         // two roots named D
        {"E/G", nullptr},      {"A/C/", &c},   {"", nullptr},
    };
    for (const Case& k : cases) EXPECT_EQ(scene.Find(k.path), k.found) << '"' << k.path << '"';

    // A destroyed namesake no longer counts, from the moment it is destroyed.
    Scene::Destroy(secondB);
    EXPECT_EQ(scene.Find("A/B"), &firstB);
    EXPECT_NE(scene.Find("A/B/Leaf"), nullptr);
}
