// Pages of balance reports: one run's plots, and many runs of one or two levels compared. The
// plots are inline SVG written here; a page needs nothing but a browser.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace game::ReportPage {

/// One level's runs, each a report as RunReport::Finish writes it.
struct LevelRuns {
    std::string name;
    std::vector<nlohmann::ordered_json> reports;
};

/// A run's page: rate and range along the track with the gates marked, diamonds over time,
/// boxes left per line at the end.
std::string Run(const nlohmann::ordered_json& report);

/// The figures compared across runs: median and spread per level, one line each.
std::string Table(const std::vector<LevelRuns>& levels);

/// The comparison page: the table, every run's figures as points per level side by side, and
/// the median boxes left per line.
std::string Compare(const std::vector<LevelRuns>& levels);

/// The median of `values` (the mean of the middle two for an even count; 0 for none).
double Median(std::vector<double> values);

}  // namespace game::ReportPage
