#include "BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define RUNNER_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define RUNNER_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define RUNNER_POISON(p, n) ((void)(p), (void)(n))
#define RUNNER_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace engine::detail {
namespace {

// Bullet frees and re-allocates the same few sizes every frame while objects move (a tree node
// per leaf that changes tree, a proxy per collider switched on); arrays only ever grow. Small
// blocks are therefore recycled by size class, large ones go straight to the system. Bullet
// runs on the frame loop's thread only, so the lists take no lock.
constexpr size_t kGranule = 16;
constexpr size_t kMaxSmall = 2048;
constexpr size_t kClasses = kMaxSmall / kGranule;
constexpr uint32_t kLarge = 0xffffffffu;
// Every block starts with 16 bytes: the free-list link (while free) and the header.
constexpr size_t kPrefix = 16;

struct Header {
    uint32_t sizeClass;
    uint32_t offset;  // from the start of the system block to the caller's pointer
};

struct FreeBlock {
    FreeBlock* next;
};

FreeBlock* freeLists[kClasses] = {};
uint64_t systemAllocations = 0;

Header* HeaderOf(void* user) { return reinterpret_cast<Header*>(static_cast<char*>(user) - sizeof(Header)); }

void* Allocate(size_t size, int alignment) {
    const size_t align = alignment > int(kPrefix) ? size_t(alignment) : kPrefix;
    if (size == 0) size = 1;
    if (size <= kMaxSmall && align == kPrefix) {
        const size_t sizeClass = (size - 1) / kGranule;
        const size_t bytes = (sizeClass + 1) * kGranule;
        char* base;
        if (FreeBlock* block = freeLists[sizeClass]) {
            freeLists[sizeClass] = block->next;
            base = reinterpret_cast<char*>(block);
        } else {
            // malloc's blocks are 16-aligned on every platform we build for.
            base = static_cast<char*>(std::malloc(kPrefix + bytes));
            if (!base) return nullptr;
            ++systemAllocations;
        }
        char* user = base + kPrefix;
        RUNNER_UNPOISON(user, bytes);
        *HeaderOf(user) = {uint32_t(sizeClass), uint32_t(kPrefix)};
        return user;
    }
    void* base = nullptr;
    if (posix_memalign(&base, align, align + size) != 0) return nullptr;
    ++systemAllocations;
    char* user = static_cast<char*>(base) + align;
    *HeaderOf(user) = {kLarge, uint32_t(align)};
    return user;
}

void Free(void* user) {
    if (!user) return;
    const Header header = *HeaderOf(user);
    char* base = static_cast<char*>(user) - header.offset;
    if (header.sizeClass == kLarge) {
        std::free(base);
        return;
    }
    RUNNER_POISON(user, (header.sizeClass + 1) * kGranule);
    auto* block = reinterpret_cast<FreeBlock*>(base);
    block->next = freeLists[header.sizeClass];
    freeLists[header.sizeClass] = block;
}

}  // namespace

void InstallBulletMemory() {
    static const bool installed = [] {
        btAlignedAllocSetCustomAligned(Allocate, Free);
        return true;
    }();
    (void)installed;
}

uint64_t BulletSystemAllocations() { return systemAllocations; }

}  // namespace engine::detail
