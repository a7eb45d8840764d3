/*
 * Satisfies archive calls without touching their arguments or reporting an error.
 */
#include "game/toolkit/ZipUtil.h"

namespace game {

void ZipUtil::Unzip(const std::string&, const std::string&) {}

void ZipUtil::Zip(const std::string&, const std::vector<std::string>&) {}

std::optional<std::vector<std::string>> ZipUtil::ZipDirectoryContents(const std::string&, const std::string&) {
    // Holds no vector, not even an empty one; test before dereferencing.
    return std::nullopt;
}

}  // namespace game
