// Memory for routine frames. GCC 12 never elides a coroutine frame, so every routine would be a heap
// allocation; instead frames come from size-class free lists whose memory is kept for reuse, and
// steady play allocates nothing. Game thread only.
#pragma once

#include <cstddef>

namespace engine {

class FramePool {
public:
    struct Stats {
        std::size_t framesInUse = 0;        ///< frames handed out and not yet freed
        std::size_t systemAllocations = 0;  ///< slabs and oversize frames taken from operator new so far
        std::size_t bytesReserved = 0;      ///< bytes of slabs kept for reuse
    };

    /// Frames up to this size are pooled; bigger ones go straight to operator new.
    static constexpr std::size_t kLargestPooled = 4096;
    static constexpr std::size_t kGranularity = 64;

    static FramePool& Instance() noexcept { return instance_; }

    void* Allocate(std::size_t size);
    /// `size` must be the one given to Allocate.
    void Free(void* frame, std::size_t size) noexcept;
    Stats GetStats() const noexcept { return stats_; }
    /// Tops up every size that routines have used to a quarter of its frames free. The scene
    /// calls it as it creates objects, so that the routines a run starts between creations take
    /// frames that are there already instead of a new slab in the middle of play.
    void KeepSpare();

    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

private:
    constexpr FramePool() = default;
    static FramePool instance_;
    struct FreeBlock {
        FreeBlock* next;
    };
    /// A slab of `count` frames of the class (0: as many as a slab holds).
    void Refill(std::size_t sizeClass, std::size_t count = 0);

    static constexpr std::size_t kClasses = kLargestPooled / kGranularity;
    FreeBlock* free_[kClasses] = {};
    std::size_t made_[kClasses] = {};     // frames of each size in the pool's slabs
    std::size_t freeNow_[kClasses] = {};  // of those, on the free list
    void* slabs_ = nullptr;               // chained through each slab's first word
    Stats stats_;
};

}  // namespace engine
