// Info and error log lines: printed to stderr and kept in memory so tests can read them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine::Log {

enum class Level { Info, Error };

struct Line {
    Level level;
    std::string text;
};

void Info(std::string_view text);
void Error(std::string_view text);
/// Lines logged since the last Clear (at most the last 1000).
const std::vector<Line>& Lines();
void Clear();
/// Stops or resumes printing to stderr; lines are kept either way.
void SetQuiet(bool quiet);

}  // namespace engine::Log
