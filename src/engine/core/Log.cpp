#include "engine/core/Log.h"

#include <cstdio>
#include <vector>

namespace engine::Log {
namespace {
constexpr size_t kKept = 1000;

// Once full, the oldest slot is overwritten in place and keeps its text's buffer: a new line
// allocates nothing, and the 999 others stay where they are instead of moving up a place.
struct Ring {
    std::vector<Line> slots;
    size_t oldest = 0;  // stays 0 until the ring is full
};

Ring& Store() {
    static Ring ring;
    return ring;
}
bool quiet_ = false;

void Add(Level level, std::string_view text) {
    Ring& ring = Store();
    if (ring.slots.size() < kKept) {
        if (ring.slots.capacity() == 0) ring.slots.reserve(kKept);
        ring.slots.push_back({level, std::string(text)});
    } else {
        Line& slot = ring.slots[ring.oldest];
        slot.level = level;
        slot.text.assign(text);
        ring.oldest = (ring.oldest + 1) % kKept;
    }
    if (!quiet_) {
        std::fprintf(stderr, "[%s] %.*s\n", level == Level::Error ? "error" : "info", int(text.size()), text.data());
    }
}
}  // namespace

const Line& KeptLines::operator[](size_t i) const { return slots_[(oldest_ + i) % capacity_]; }

void Info(std::string_view text) { Add(Level::Info, text); }
void Error(std::string_view text) { Add(Level::Error, text); }
KeptLines Lines() {
    const Ring& ring = Store();
    return {ring.slots.data(), kKept, ring.oldest, ring.slots.size()};
}
void Clear() {
    // The texts go, so a cleared log holds no memory but its room for the slots.
    Ring& ring = Store();
    ring.slots.clear();
    ring.oldest = 0;
}
void SetQuiet(bool quiet) { quiet_ = quiet; }

}  // namespace engine::Log
