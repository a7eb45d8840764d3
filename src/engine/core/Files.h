// Reading whole files that a level or the command line names. Only regular files are read, up
// to a stated size, and every failure comes back as a reason instead of an exception: a name
// that is a directory, a FIFO, a device, a symbolic link loop or too long never blocks or aborts.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace engine::Files {

/// Largest level file, input script, texture or font file read (bytes).
constexpr size_t kLevelLimit = 32u << 20;
constexpr size_t kInputScriptLimit = 8u << 20;
constexpr size_t kTextureLimit = 32u << 20;
constexpr size_t kFontLimit = 32u << 20;

/// Reads `path` whole into `out`. Returns "" on success, else why not, to follow the file's
/// name in a message: "is a directory", "is not a regular file", "is larger than 8 MiB",
/// "cannot be read: <reason>".
std::string ReadWhole(const std::filesystem::path& path, size_t limit, std::string& out);

}  // namespace engine::Files
