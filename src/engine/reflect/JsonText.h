// Parsing the JSON of level files and input scripts (comments allowed) with bounds that keep
// hostile text from exhausting the stack: nesting is limited while parsing, and every problem,
// numbers beyond a double's range included, is a LevelError with the file and a position.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace engine {

/// Deepest nesting of arrays and objects accepted. Deep enough for an object tree at the
/// scene's depth bound (two levels a generation) with its components' own nesting below.
constexpr int kMaxJsonDepth = 2100;

/// Parses `text`, read from `file` (named in errors). Throws LevelError:
/// "file: /: invalid JSON at line 3, column 7: <reason>", or, with the JSON pointer of the
/// offending value, "file: /a/0: nested deeper than 2100 levels" and
/// "file: /a/0: expected a finite number, got 1e400".
nlohmann::ordered_json ParseJson(std::string_view text, const std::string& file);

}  // namespace engine
