#include <gtest/gtest.h>

#include <algorithm>

#include "engine/scene/TransformChanges.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

class TransformChangesTest : public testing_support::SceneFixture {
protected:
    /// Names of the transforms this reader has not seen yet, in list order.
    std::vector<std::string> Take(TransformChanges::Reader reader) {
        std::vector<std::string> names;
        TransformChanges::Take(reader, [&](Transform& t) { names.push_back(t.gameObject().name()); });
        return names;
    }
    using Names = std::vector<std::string>;
};

TEST_F(TransformChangesTest, EachReaderSeesEveryChangeOnceWithTheDescendants) {
    const TransformChanges::Reader first = TransformChanges::AddReader();
    SceneObject& root = Make("root");
    SceneObject& child = Make("child", &root);
    Make("grandchild", &child);
    SceneObject& other = Make("other");
    EXPECT_EQ(Take(first), Names{});

    root.transform().SetLocalPosition({1, 0, 0});
    other.transform().SetLocalScale(Vec3(2.0f));
    child.transform().SetLocalRotation(FromEuler({0, 90, 0}));  // already on the list with its parent
    root.transform().SetLocalPosition({2, 0, 0});
    EXPECT_EQ(Take(first), (Names{"root", "child", "grandchild", "other"}));

    // A second reader starts at the end and keeps its own place.
    const TransformChanges::Reader second = TransformChanges::AddReader();
    child.transform().SetLocalPosition({0, 1, 0});
    EXPECT_EQ(Take(first), (Names{"child", "grandchild"}));
    other.transform().SetLocalPosition({0, 0, 3});
    child.transform().SetLocalPosition({0, 2, 0});  // changed again after the first reader saw it
    EXPECT_EQ(Take(second), (Names{"other", "child", "grandchild"}));
    EXPECT_EQ(Take(first), (Names{"other", "child", "grandchild"}));

    // Setting what is already there is no change; re-parenting is, for the whole subtree.
    other.transform().SetLocalPosition({0, 0, 3});
    child.transform().SetParent(&other.transform());
    EXPECT_EQ(Take(first), (Names{"child", "grandchild"}));
    EXPECT_EQ(Take(second), (Names{"child", "grandchild"}));

    // A destroyed transform drops off the list once freed.
    other.transform().SetLocalPosition({5, 0, 0});
    Scene::Destroy(child);
    scene.FlushDestroyed();
    EXPECT_EQ(Take(first), (Names{"other"}));
    EXPECT_EQ(Take(second), (Names{"other"}));
    TransformChanges::RemoveReader(first);
    TransformChanges::RemoveReader(second);
}

}  // namespace
