// balance: reads the bot's balance reports of one or two levels and prints their table; with
// --html it also writes the page that compares them. tools/balance.sh runs the bot and calls it.
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/reflect/ReadContext.h"
#include "game/bot/ReportPage.h"

namespace {
using Json = nlohmann::ordered_json;

/// A report as the comparison reads it: every figure there with its type (a report from another
/// version, or edited by hand, is refused rather than half read).
bool Readable(const Json& r) {
    const auto number = [](const Json& o, const char* key) {
        return o.is_object() && o.contains(key) && o[key].is_number();
    };
    if (!r.is_object() || r.value("format", "") != "runner-report/1" || !r.contains("outcome") ||
        !r["outcome"].is_string())
        return false;
    for (const char* key : {"runLength", "diamonds", "boxesDestroyed", "gatesTaken"})
        if (!number(r, key)) return false;
    if (!r.contains("cups") || !number(r["cups"], "placed") || !number(r["cups"], "removed")) return false;
    if (!r.contains("lines") || !r["lines"].is_array()) return false;
    for (const Json& line : r["lines"])
        if (!number(line, "boxes") || !number(line, "left")) return false;
    return true;
}

const char* kUsage =
    "usage: balance [--html PAGE.html] --level NAME REPORT.json... [--level NAME REPORT.json...]\n"
    "  prints the median and spread of each level's figures; --html writes the comparison page\n";

int Balance(int argc, char** argv) {
    std::vector<game::ReportPage::LevelRuns> levels;
    std::string html;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--html" || a == "--level") && i + 1 >= argc) {
            std::cerr << "balance: " << a << ": missing value\n" << kUsage;
            return 2;
        }
        if (a == "--html") {
            html = argv[++i];
        } else if (a == "--level") {
            levels.push_back({argv[++i], {}});
        } else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else {
            if (levels.empty()) {
                std::cerr << "balance: " << engine::ShownPath(a) << ": a report before any --level\n" << kUsage;
                return 2;
            }
            std::ifstream in(a);
            Json report = Json::parse(in, nullptr, false);
            if (!in || report.is_discarded() || !Readable(report)) {
                std::cerr << "balance: " << engine::ShownPath(a) << ": expected a balance report (runner --report)\n";
                return 2;
            }
            levels.back().reports.push_back(std::move(report));
        }
    }
    if (levels.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    std::cout << game::ReportPage::Table(levels);
    if (!html.empty()) {
        std::ofstream out(html, std::ios::binary);
        out << game::ReportPage::Compare(levels);
        out.close();
        if (!out) {
            std::cerr << "balance: " << engine::ShownPath(html) << ": cannot be written\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Balance(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "balance: " << e.what() << "\n";
        return 1;
    }
}
