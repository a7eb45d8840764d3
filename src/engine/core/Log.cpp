#include "engine/core/Log.h"

#include <cstdio>

namespace engine::Log {
namespace {
std::vector<Line>& Store() {
    static std::vector<Line> lines;
    return lines;
}
bool quiet_ = false;

void Add(Level level, std::string_view text) {
    auto& lines = Store();
    if (lines.size() >= 1000) lines.erase(lines.begin());
    lines.push_back({level, std::string(text)});
    if (!quiet_) {
        std::fprintf(stderr, "[%s] %.*s\n", level == Level::Error ? "error" : "info", int(text.size()), text.data());
    }
}
}  // namespace

void Info(std::string_view text) { Add(Level::Info, text); }
void Error(std::string_view text) { Add(Level::Error, text); }
const std::vector<Line>& Lines() { return Store(); }
void Clear() { Store().clear(); }
void SetQuiet(bool quiet) { quiet_ = quiet; }

}  // namespace engine::Log
