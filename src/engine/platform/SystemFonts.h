// Where this platform keeps its installed fonts. Level files name such fonts by face
// ({"system": "DejaVuSans-Bold"}); the default font needs none, it is built into the binary.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace engine::Platform {

/// Folders searched for installed fonts, in order (with their subfolders). Desktop Linux: the
/// XDG data folders' `fonts` and `~/.fonts`; Android: /system/fonts; a browser build: none.
const std::vector<std::filesystem::path>& FontFolders();
/// Replaces the folders searched (a test with no fonts installed, a device with its own place).
void SetFontFolders(std::vector<std::filesystem::path> folders);
/// Restores the platform's own folders.
void ResetFontFolders();

/// The file of the installed face `face` ("DejaVuSans-Bold" finds DejaVuSans-Bold.ttf or .otf)
/// in the first folder that holds it, or nothing.
std::optional<std::filesystem::path> FindSystemFont(std::string_view face);

}  // namespace engine::Platform
