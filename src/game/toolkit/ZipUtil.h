// Archive operations kept for callers that expect them. The game packs and unpacks nothing, so
// each one does nothing: no file is read or written, and no path given is ever opened.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace game {

class ZipUtil {
public:
    ZipUtil() = default;

    /// Does nothing.
    static void Unzip(const std::string& zipFilePath, const std::string& location);
    /// Does nothing.
    static void Zip(const std::string& zipFileName, const std::vector<std::string>& files);
    /// Does nothing and lists nothing: always no array (std::nullopt).
    static std::optional<std::vector<std::string>> ZipDirectoryContents(const std::string& zipFileName,
                                                                        const std::string& directoryPath);
};

}  // namespace game
