// Scratch files and folders for tests: named after the process too, since several checkouts
// of the project may run the same test at the same moment on one machine.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace testing_support {

/// `name` in the temporary folder, made unique to this test process.
inline std::filesystem::path TempPath(const std::string& name) {
    const std::filesystem::path plain(name);
    return std::filesystem::temp_directory_path() /
           (plain.stem().string() + "_" + std::to_string(::getpid()) + plain.extension().string());
}

}  // namespace testing_support
