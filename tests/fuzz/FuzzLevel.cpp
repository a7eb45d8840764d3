// Fuzz target: a level file loaded in-process. One input in eight (chosen by its bytes, so that a
// finding replays alike) is also played for 10 headless frames through the runner, as the
// command line drives it; the rest are only loaded, which keeps the loader at many runs a second.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (fuzz::Hash(text) % 8 == 0)
        fuzz::Play(text, 10);
    else
        fuzz::Check(text);
    return 0;
}
