#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"

using namespace engine;

namespace {
class LogRing : public testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        Log::Clear();
    }
    void TearDown() override {
        Log::Clear();
        Log::SetQuiet(false);
    }
    static std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (const Log::Line& line : Log::Lines()) out.push_back(line.text);
        return out;
    }
};
}  // namespace

// The ring wraps: readers must still see the last 1000 lines oldest first, whichever slot the
// oldest sits in, through indexing, back() and iteration alike.
TEST_F(LogRing, KeepsTheLastThousandLinesOldestFirstAcrossTheWrap) {
    for (int i = 0; i < 2500; ++i) (i % 3 ? Log::Info : Log::Error)("line " + std::to_string(i));
    const auto lines = Log::Lines();
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines[0].text, "line 1500");
    EXPECT_EQ(lines.front().level, Log::Level::Error);  // 1500 is a multiple of 3
    EXPECT_EQ(lines[1].level, Log::Level::Info);
    EXPECT_EQ(lines.back().text, "line 2499");
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 1000u);
    for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(texts[i], "line " + std::to_string(1500 + i)) << i;
}

// Clear after a wrap must start the order over, not keep reading from where the oldest was.
TEST_F(LogRing, ClearAfterAWrapStartsOverAndShorterLinesReplaceLongerOnes) {
    for (int i = 0; i < 1234; ++i) Log::Info(std::string(40, 'x') + std::to_string(i));
    Log::Clear();
    EXPECT_TRUE(Log::Lines().empty());
    Log::Error("first");
    Log::Info("second");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(Log::Lines()[0].level, Log::Level::Error);
}
