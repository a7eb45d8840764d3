#include "engine/scene/Object.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Assert.h"

namespace engine {
namespace {
// A scene of long clone names (cut at Scene::kMaxCloneName) would otherwise keep each name once
// more for the object and once for each of its components when it is cleared; held in the slot,
// a kept name costs no allocation of its own. Its length makes a slot 24 bytes: a big scene holds
// one for every object and component.
constexpr size_t kKeptNameLength = 11;

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
    // Kept after destruction so that a dead Ref can name what it pointed at: its head when long.
    uint8_t lastNameLength = 0;
    char lastName[kKeptNameLength] = {};

    std::string_view LastName() const { return std::string_view(lastName, lastNameLength); }
    void KeepName(std::string_view name) {
        constexpr std::string_view kCut = "...";
        const std::string_view head =
            name.size() <= kKeptNameLength ? name : name.substr(0, kKeptNameLength - kCut.size());
        std::copy(head.begin(), head.end(), lastName);
        if (head.size() < name.size()) std::copy(kCut.begin(), kCut.end(), lastName + head.size());
        lastNameLength = uint8_t(std::min(name.size(), kKeptNameLength));
    }
};
// 24 bytes where pointers take 8, 20 in the browser build.
static_assert(sizeof(Slot) == sizeof(Object*) + 16);

// Slots live in blocks of a fixed size that never move: a scene of many objects grows the table
// by a block at a time instead of copying every slot into a buffer twice as big (and, for a
// moment, holding both).
constexpr uint32_t kBlockSlots = 4096;

struct Table {
    std::vector<std::unique_ptr<Slot[]>> blocks;
    uint32_t size = 1;  // slots handed out so far; slot 0 is the null handle
    std::vector<uint32_t> free;
    size_t live = 0;

    Table() { blocks.push_back(std::make_unique<Slot[]>(kBlockSlots)); }
    Slot& operator[](uint32_t index) { return blocks[index / kBlockSlots][index % kBlockSlots]; }
    const Slot& operator[](uint32_t index) const { return blocks[index / kBlockSlots][index % kBlockSlots]; }
    uint32_t Grow() {
        if (size % kBlockSlots == 0) blocks.push_back(std::make_unique<Slot[]>(kBlockSlots));
        return size++;
    }
};
Table& Handles() {
    static Table table;
    return table;
}
}  // namespace

Object::Object() {
    Table& t = Handles();
    if (t.free.empty()) {
        index_ = t.Grow();
        // Every handle given out comes back to the free list: its room is made now, while
        // objects are created, not when one is destroyed in the middle of play.
        if (t.free.capacity() < t.size) t.free.reserve(2 * size_t(t.size));
    } else {
        index_ = t.free.back();
        t.free.pop_back();
    }
    Slot& s = t[index_];
    s.object = this;
    generation_ = s.generation;
    ++t.live;
}

Object::~Object() { Release(""); }

void Object::Invalidate() {
    if (generation_ != 0) Release(DebugName());
}

void Object::Release(std::string_view name) {
    if (generation_ == 0) return;
    Table& t = Handles();
    Slot& s = t[index_];
    s.KeepName(name);
    s.object = nullptr;
    ++s.generation;
    if (s.generation == 0) s.generation = 1;
    t.free.push_back(index_);
    --t.live;
    generation_ = 0;
}

namespace detail {
Object* ResolveHandle(uint32_t index, uint32_t generation) {
    if (generation == 0) return nullptr;
    const Table& t = Handles();
    if (index >= t.size) return nullptr;
    const Slot& s = t[index];
    return s.generation == generation ? s.object : nullptr;
}

void DeadHandle(uint32_t index, uint32_t generation, const char* type) {
    const Table& t = Handles();
    std::string message = std::string("use of an empty Ref<") + type + ">";
    if (generation != 0 && index < t.size) {
        message =
            std::string("use of a Ref<") + type + "> to destroyed object '" + std::string(t[index].LastName()) + "'";
    }
    AssertFailed(__FILE__, __LINE__, "ref", message);
}

size_t LiveHandleCount() { return Handles().live; }
}  // namespace detail

}  // namespace engine
