#include "engine/routine/FramePool.h"

#include <algorithm>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Pooled memory never goes back to malloc, so tell ASan itself that a freed frame is off limits:
// a dangling routine handle then still shows up as a use after free.
#define ROUTINE_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define ROUTINE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define ROUTINE_POISON(p, n) ((void)(p), (void)(n))
#define ROUTINE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace engine {
namespace {
// A slab and the header an allocator puts in front of it fit in 16 KB, the size class that
// allocators with classes have; a whole 16 KB spills into the next, a quarter bigger.
constexpr std::size_t kSlabBytes = 16 * 1024 - 256;
// The slab link sits in front of the blocks; a whole granule keeps blocks evenly aligned.
constexpr std::size_t kSlabHeader = FramePool::kGranularity;

std::size_t ClassOf(std::size_t size) {
    return (std::max<std::size_t>(size, 1) + FramePool::kGranularity - 1) / FramePool::kGranularity - 1;
}
std::size_t BlockBytes(std::size_t sizeClass) { return (sizeClass + 1) * FramePool::kGranularity; }
}  // namespace

// Constant-initialised and trivially destructible: usable from any static constructor or destructor.
constinit FramePool FramePool::instance_;

void* FramePool::Allocate(std::size_t size) {
    if (size > kLargestPooled) {
        void* frame = ::operator new(size);
        ++stats_.systemAllocations;
        ++stats_.framesInUse;
        return frame;
    }
    const std::size_t sizeClass = ClassOf(size);
    if (free_[sizeClass] == nullptr) Refill(sizeClass);
    FreeBlock* block = free_[sizeClass];
    ROUTINE_UNPOISON(block, BlockBytes(sizeClass));
    free_[sizeClass] = block->next;
    --freeNow_[sizeClass];
    ++stats_.framesInUse;
    return block;
}

void FramePool::Free(void* frame, std::size_t size) noexcept {
    if (frame == nullptr) return;
    --stats_.framesInUse;
    if (size > kLargestPooled) {
        ::operator delete(frame, size);
        return;
    }
    const std::size_t sizeClass = ClassOf(size);
    auto* block = static_cast<FreeBlock*>(frame);
    block->next = free_[sizeClass];
    free_[sizeClass] = block;
    ++freeNow_[sizeClass];
    ROUTINE_POISON(block, BlockBytes(sizeClass));
}

void FramePool::KeepSpare() {
    // A size no routine has used yet gets frames too: the first routines of a kind started in
    // the middle of a run (a bottle's hop, a station's cup, a burst of hits) find them. The
    // common small sizes get a whole slab, larger ones a few frames.
    constexpr std::size_t kWholeSlabUpTo = 512, kFewUpTo = 2048, kFew = 4;
    for (std::size_t c = 0; c < kClasses; ++c) {
        if (made_[c] == 0 && BlockBytes(c) <= kFewUpTo)
            Refill(c, BlockBytes(c) <= kWholeSlabUpTo ? 0 : kFew);
        else if (made_[c] > 0 && 4 * freeNow_[c] < made_[c])
            Refill(c);
    }
}

void FramePool::Refill(std::size_t sizeClass, std::size_t count) {
    const std::size_t blockBytes = BlockBytes(sizeClass);
    if (count == 0) count = std::max<std::size_t>(4, (kSlabBytes - kSlabHeader) / blockBytes);
    const std::size_t bytes = kSlabHeader + count * blockBytes;
    auto* slab = static_cast<std::byte*>(::operator new(bytes));
    ++stats_.systemAllocations;
    stats_.bytesReserved += bytes;
    *reinterpret_cast<void**>(slab) = slabs_;
    slabs_ = slab;
    made_[sizeClass] += count;
    freeNow_[sizeClass] += count;
    // Pushed back to front so frames are handed out in address order.
    for (std::size_t i = count; i-- > 0;) {
        auto* block = reinterpret_cast<FreeBlock*>(slab + kSlabHeader + i * blockBytes);
        block->next = free_[sizeClass];
        free_[sizeClass] = block;
        ROUTINE_POISON(block, blockBytes);
    }
}

}  // namespace engine
