/*
 * Finds the file of an installed font by its face name. One list of folders, built from the
 * platform's own on first use, serves the whole process: the setters replace it whole, and the
 * search walks it in order, so an earlier folder wins over a later one.
 */
#include "engine/platform/SystemFonts.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace engine::Platform {
namespace {
namespace fs = std::filesystem;

std::vector<fs::path> PlatformFolders() {
#if defined(__ANDROID__)
    return {"/system/fonts"};
#elif defined(__EMSCRIPTEN__)
    return {};
#else
    std::vector<fs::path> folders;
    const char* home = std::getenv("HOME");
    // An empty variable counts as unset. XDG_DATA_HOME takes the place of ~/.local/share, so only
    // one of the two is listed.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome)
        folders.push_back(fs::path(dataHome) / "fonts");
    else if (home && *home)
        folders.push_back(fs::path(home) / ".local/share/fonts");
    if (home && *home) folders.push_back(fs::path(home) / ".fonts");
    std::string dirs = "/usr/local/share:/usr/share";
    if (const char* dataDirs = std::getenv("XDG_DATA_DIRS"); dataDirs && *dataDirs) dirs = dataDirs;
    // An empty entry is skipped: "/a::/b" gives /a/fonts and /b/fonts. The last entry ends at the
    // string's size, which puts start past it and stops the loop.
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (end > start) folders.push_back(fs::path(dirs.substr(start, end - start)) / "fonts");
        start = end + 1;
    }
    return folders;
#endif
}

std::vector<fs::path>& Folders() {
    static std::vector<fs::path> folders = PlatformFolders();
    return folders;
}
}  // namespace

const std::vector<fs::path>& FontFolders() { return Folders(); }
void SetFontFolders(std::vector<fs::path> folders) { Folders() = std::move(folders); }
void ResetFontFolders() { Folders() = PlatformFolders(); }

std::optional<fs::path> FindSystemFont(std::string_view face) {
    if (face.empty()) return std::nullopt;
    const std::string ttf = std::string(face) + ".ttf", otf = std::string(face) + ".otf";
    for (const fs::path& folder : Folders()) {
        std::error_code ec;
        // A folder that is missing or fails midway sets ec, which ends its walk without throwing,
        // and the search goes on with the next folder.
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if ((name == ttf || name == otf) && it->is_regular_file(ec)) return it->path();
        }
    }
    return std::nullopt;
}

}  // namespace engine::Platform
