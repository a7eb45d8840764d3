// The balance pages: medians and spreads of each level's runs, outcome counts, one plot a figure,
// and names from the command line shown as text, never as markup.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "game/bot/ReportPage.h"

namespace {
using Json = nlohmann::ordered_json;
using game::ReportPage::LevelRuns;

// Builds one run's report in which only the boxes, diamonds and outcome vary, so a test can work
// out the expected figures from its arguments. Destroyed and left boxes add up to 18: 10 destroyed
// leaves 8. The per-line, gate and timeline entries stay the same whatever is passed.
Json Report(int boxes, int diamonds, const char* outcome) {
    // A braced list made up only of pairs that start with a string becomes a JSON object; the
    // lists below name Json::array so that they don't depend on that deduction.
    return {{"format", "runner-report/1"},
            {"level", "x"},
            {"outcome", outcome},
            {"runLength", 70.0},
            {"time", 80.0},
            {"startZ", 0.0},
            {"diamonds", diamonds},
            {"boxesDestroyed", boxes},
            {"boxesLeft", 18 - boxes},
            {"gatesMet", 2},
            {"gatesTaken", 1},
            {"bottles", {{"filled", 1}, {"collected", 2}}},
            {"cups", {{"placed", 3}, {"removed", 2}}},
            {"pain", {{"healed", 1.5}, {"spotsHealed", 1}}},
            {"lines", Json::array({{{"z", 555}, {"boxes", 3}, {"destroyed", 1}, {"left", 2}}})},
            {"gates", Json::array({{{"t", 3}, {"z", 36}, {"kind", "Rate"}, {"value", 13}, {"taken", true}},
                                   {{"t", 3}, {"z", 36}, {"kind", "Rate"}, {"value", -4}, {"taken", false}}})},
            {"timeline", Json::array({{{"t", 0}, {"distance", 0}, {"rate", 2.5}, {"range", 12}, {"diamonds", 0}},
                                      {{"t", 5}, {"distance", 45}, {"rate", 3.1}, {"range", 12}, {"diamonds", 1}}})}};
}

TEST(ReportPage, TableGivesEachLevelsMedianSpreadAndOutcomes) {
    // Runs are deliberately out of order, so the median needs sorting: boxes 2, 10, 1 sort to 1,
    // 2, 10 and give 2, where the middle as listed is 10. Boxes 4, 1, 3, 2 give (2 + 3) / 2 = 2.5.
    const std::vector<LevelRuns> levels = {
        {"before", {Report(2, 4, "Completed"), Report(10, 6, "Completed"), Report(1, 5, "Failed")}},
        {"after",
         {Report(4, 1, "Completed"), Report(1, 2, "Completed"), Report(3, 3, "Completed"), Report(2, 4, "Completed")}},
    };
    const std::string table = game::ReportPage::Table(levels);
    EXPECT_NE(table.find("before (3 runs)"), std::string::npos) << table;
    EXPECT_NE(table.find("median 2 [1 - 10]"), std::string::npos) << "odd count: the middle value\n" << table;
    EXPECT_NE(table.find("median 2.5 [1 - 4]"), std::string::npos) << "even count: the middle two's mean\n" << table;
    EXPECT_NE(table.find("Completed 2, Failed 1"), std::string::npos) << table;
    EXPECT_NE(table.find("Completed 4"), std::string::npos) << table;
}

TEST(ReportPage, PagesShowNamesAsTextAndPlotEveryFigure) {
    const std::vector<LevelRuns> levels = {{"<script>x</script>", {Report(2, 4, "Completed")}},
                                           {"b&c", {Report(3, 5, "Completed")}}};
    const std::string page = game::ReportPage::Compare(levels);
    // Holds for the whole page, so a bare script tag of the page's own would fail here too.
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.find("b&amp;c"), std::string::npos);
    size_t plots = 0;
    // Restarting one character past each match counts every opening tag once; closing tags don't
    // match.
    for (size_t at = page.find("<svg"); at != std::string::npos; at = page.find("<svg", at + 1)) ++plots;
    // Two levels still give seven plots, so the count doesn't grow with the levels compared.
    EXPECT_EQ(plots, 7u) << "six figures and the boxes left per line";

    const std::string run = game::ReportPage::Run(Report(2, 4, "Completed"));
    // The angle brackets tie the match to an element's entire text, so a 13 elsewhere on the page
    // can't satisfy it.
    EXPECT_NE(run.find(">+13<"), std::string::npos) << "a taken gate is marked with its value";
    EXPECT_EQ(run.find(">-4<"), std::string::npos) << "a gate passed by is marked without one";
}

}  // namespace
