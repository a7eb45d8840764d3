#include "engine/core/Files.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace engine::Files {

std::string ReadWhole(const std::filesystem::path& path, size_t limit, std::string& out) {
    namespace fs = std::filesystem;
    out.clear();
    std::error_code ec;
    // Checked before opening: opening a FIFO blocks until a writer comes, and a device such as
    // /dev/zero never ends.
    const fs::file_status status = fs::status(path, ec);
    if (ec) return "cannot be read: " + ec.message();
    if (status.type() == fs::file_type::directory) return "is a directory";
    if (status.type() != fs::file_type::regular) return "is not a regular file";
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot be read";
    // Read to one byte past the limit rather than trusting the size: the file may grow meanwhile.
    constexpr size_t kChunk = 1 << 16;
    for (;;) {
        const size_t had = out.size();
        const size_t want = std::min(kChunk, limit + 1 - had);
        out.resize(had + want);
        in.read(out.data() + had, std::streamsize(want));
        out.resize(had + size_t(in.gcount()));
        if (out.size() > limit) {
            out.clear();
            const bool mebibytes = limit % (1u << 20) == 0;
            return "is larger than " +
                   (mebibytes ? std::to_string(limit >> 20) + " MiB" : std::to_string(limit) + " bytes");
        }
        if (!in) break;
    }
    if (in.bad()) {
        out.clear();
        return "cannot be read";
    }
    return {};
}

}  // namespace engine::Files
