#include "BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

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
// per leaf that changes tree, a proxy per collider switched on). Small blocks are therefore
// recycled by size class of 16 bytes, larger ones by power of two; only blocks aligned past 16
// bytes go straight to the system. A tree's rebuild takes a list of all its leaves for a moment,
// of any length: that one is lent a block of its own (RebuildListLoan), as a spare per length
// would be taken by whatever else asks for that size first. Bullet runs on the frame loop's
// thread only, so the lists take no lock.
constexpr size_t kGranule = 16;
constexpr size_t kMaxSmall = 2048;
constexpr size_t kSmallClasses = kMaxSmall / kGranule;
// Large classes hold 2^k bytes, from just past the small ones up to what a size_t can ask for.
constexpr size_t kFirstLargeShift = 12;
constexpr size_t kClasses = kSmallClasses + 64 - kFirstLargeShift;
constexpr uint32_t kDirect = 0xffffffffu;
// What Bullet asks for in one piece at least this large is an array of its own.
constexpr size_t kArrayFrom = 512;
// The largest request kept by class: its power of two plus the prefix still fits a size_t, on the
// browser's 32-bit size_t as on 64-bit machines.
constexpr size_t kMostPooled = (std::numeric_limits<size_t>::max() >> 2) + 1;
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
size_t made[kClasses] = {};     // blocks of each class taken from the system, free or handed out
size_t freeNow[kClasses] = {};  // blocks of each class on its free list
uint64_t systemAllocations = 0;

Header* HeaderOf(void* user) { return reinterpret_cast<Header*>(static_cast<char*>(user) - sizeof(Header)); }

size_t ClassOf(size_t size) {
    if (size <= kMaxSmall) return (size - 1) / kGranule;
    const size_t shift = size_t(std::bit_width(size - 1));
    return kSmallClasses + std::max(shift, kFirstLargeShift) - kFirstLargeShift;
}

size_t BytesOf(size_t sizeClass) {
    if (sizeClass < kSmallClasses) return (sizeClass + 1) * kGranule;
    return size_t(1) << (sizeClass - kSmallClasses + kFirstLargeShift);
}

/// A new block of the class from the system, not yet on a list; null when the system has none.
char* MakeBlock(size_t sizeClass) {
    // malloc's blocks are 16-aligned on every platform we build for.
    char* base = static_cast<char*>(std::malloc(kPrefix + BytesOf(sizeClass)));
    if (!base) return nullptr;
    ++systemAllocations;
    ++made[sizeClass];
    return base;
}

void PutBack(char* base, size_t sizeClass) {
    RUNNER_POISON(base + kPrefix, BytesOf(sizeClass));
    auto* block = reinterpret_cast<FreeBlock*>(base);
    block->next = freeLists[sizeClass];
    freeLists[sizeClass] = block;
    ++freeNow[sizeClass];
}

// The room lent to a tree's rebuild for its list of leaves: one block, made as colliders are
// created, for whatever length the list has when a rebuild comes.
constexpr uint32_t kLent = 0xfffffffeu;
char* lent = nullptr;  // the system block, prefix included
size_t lentBytes = 0;
bool lentArmed = false;
bool lentOut = false;

void* Allocate(size_t size, int alignment) {
    const size_t align = alignment > int(kPrefix) ? size_t(alignment) : kPrefix;
    if (size == 0) size = 1;
    if (lentArmed) {
        lentArmed = false;
        if (!lentOut && align == kPrefix && size <= lentBytes) {
            lentOut = true;
            char* user = lent + kPrefix;
            RUNNER_UNPOISON(user, lentBytes);
            *HeaderOf(user) = {kLent, uint32_t(kPrefix)};
            return user;
        }
    }
    if (align == kPrefix && size <= kMostPooled) {
        const size_t sizeClass = ClassOf(size);
        // An array may take a larger free block: one block reserved for the most a list can
        // grow to serves every shorter list too. It goes back to its own class. Nodes and shapes
        // never do, or a few of them would use up the blocks kept for the arrays.
        size_t from = sizeClass;
        if (size >= kArrayFrom)
            while (!freeLists[from] && from + 1 < kClasses) ++from;
        char* base;
        if (FreeBlock* block = freeLists[from]) {
            freeLists[from] = block->next;
            --freeNow[from];
            base = reinterpret_cast<char*>(block);
        } else if (!(base = MakeBlock(sizeClass))) {
            return nullptr;
        } else {
            from = sizeClass;
        }
        char* user = base + kPrefix;
        RUNNER_UNPOISON(user, BytesOf(from));
        *HeaderOf(user) = {uint32_t(from), uint32_t(kPrefix)};
        return user;
    }
    void* base = nullptr;
    if (size > SIZE_MAX - align || posix_memalign(&base, align, align + size) != 0) return nullptr;
    ++systemAllocations;
    char* user = static_cast<char*>(base) + align;
    *HeaderOf(user) = {kDirect, uint32_t(align)};
    return user;
}

void Free(void* user) {
    if (!user) return;
    const Header header = *HeaderOf(user);
    char* base = static_cast<char*>(user) - header.offset;
    if (header.sizeClass == kDirect) {
        std::free(base);
        return;
    }
    if (header.sizeClass == kLent) {
        RUNNER_POISON(user, lentBytes);
        lentOut = false;
        return;
    }
    PutBack(base, header.sizeClass);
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

void ReserveBulletBlocks(size_t size, size_t count) {
    const size_t sizeClass = ClassOf(size == 0 ? 1 : size);
    while (made[sizeClass] < count) {
        char* base = MakeBlock(sizeClass);
        if (!base) return;  // Bullet's own request will then fail as it would have
        PutBack(base, sizeClass);
    }
}

void ReserveRebuildList(size_t bytes) {
    if (bytes <= lentBytes || lentOut) return;
    char* base = static_cast<char*>(std::malloc(kPrefix + bytes));
    if (!base) return;  // the rebuild then asks the system as it would have
    ++systemAllocations;
    if (lent) {
        RUNNER_UNPOISON(lent + kPrefix, lentBytes);
        std::free(lent);
    }
    lent = base;
    lentBytes = bytes;
    RUNNER_POISON(lent + kPrefix, lentBytes);
}

RebuildListLoan::RebuildListLoan() { lentArmed = true; }
RebuildListLoan::~RebuildListLoan() { lentArmed = false; }

}  // namespace engine::detail
