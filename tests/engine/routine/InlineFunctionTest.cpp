/*
 * Follows one callable with captured state through construction, moves, reassignment and scope
 * exit, counting how often its captured tracker is destroyed, then checks that wrapping a null
 * function pointer gives an empty function.
 */
#include <gtest/gtest.h>

#include <utility>

#include "RoutineTestSupport.h"
#include "engine/routine/InlineFunction.h"

namespace routine_test {
namespace {

using Function = engine::InlineFunction<int(int), 48>;

TEST(InlineFunction, CapturesLiveThroughMovesAndDieExactlyOnce) {
    int destroyed = 0;
    {
        Tracker tracker(&destroyed);
        // The counter lives in the capture: 11, 12, 13 across two moves shows it travelled.
        Function f = [tracker = std::move(tracker), calls = 0](int x) mutable { return x + ++calls; };
        EXPECT_EQ(f(10), 11);
        Function g = std::move(f);
        EXPECT_FALSE(f);
        EXPECT_EQ(g(10), 12) << "state moves along";
        Function h;
        h = std::move(g);
        EXPECT_EQ(h(10), 13);
        EXPECT_EQ(destroyed, 0);
        h = [](int x) { return -x; };
        EXPECT_EQ(destroyed, 1) << "reassigning destroys the old capture";
        EXPECT_EQ(h(10), -10);
    }
    EXPECT_EQ(destroyed, 1);

    int (*const none)(int) = nullptr;
    EXPECT_FALSE(Function(none));
}

}  // namespace
}  // namespace routine_test
