#include "support/AllocationCounter.h"

#include <execinfo.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>

// Under AddressSanitizer the runtime owns malloc and operator new, so the count comes from its
// allocation hook, which sees every kind (operator new, malloc, calloc, realloc, the aligned
// forms). Without it the C library's calls are replaced, and operator new goes through them.
#if defined(__SANITIZE_ADDRESS__)
#define RUNNER_COUNT_BY_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUNNER_COUNT_BY_HOOK 1
#endif
#endif

// The sanitizer runtime's symbolizer, when the binary has one: names with files and lines.
extern "C" void __sanitizer_symbolize_pc(void* pc, const char* format, char* out, std::size_t size)
    __attribute__((weak));

namespace {
std::atomic<std::size_t> allocations{0};

constexpr int kDepth = 32;
constexpr std::size_t kSites = 4096;
// Only the thread that switched recording on notes sites: the buffers below are not shared.
thread_local bool recording = false;
std::array<uint64_t, kSites> sites;
std::size_t siteCount = 0;
// One stack per distinct site, kept to describe it later: an open-addressed table, as creating
// frames note thousands of sites that a quiet frame's lookup must not wade through.
struct Stack {
    uint64_t site = 0;
    void* frames[kDepth] = {};
    int depth = 0;
};
constexpr std::size_t kStacks = 16384;
std::array<Stack, kStacks> stacks;

Stack* FindStack(uint64_t site) {
    for (std::size_t i = site % kStacks, probes = 0; probes < kStacks; i = (i + 1) % kStacks, ++probes)
        if (stacks[i].site == site || stacks[i].depth == 0) return &stacks[i];
    return nullptr;
}

void NoteSite() {
    void* frames[kDepth];
    const int depth = backtrace(frames, kDepth);
    uint64_t h = 1469598103934665603ull;
    // Skip this function and the allocator's own frames that called it.
    for (int i = 3; i < depth; ++i) h = (h ^ uint64_t(reinterpret_cast<uintptr_t>(frames[i]))) * 1099511628211ull;
    if (siteCount < kSites) sites[siteCount++] = h;
    Stack* s = FindStack(h);
    if (!s || s->depth != 0) return;
    s->site = h;
    s->depth = depth;
    for (int i = 0; i < depth; ++i) s->frames[i] = frames[i];
}

void Count() {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (recording) {
        recording = false;  // backtrace may allocate the first time it runs
        NoteSite();
        recording = true;
    }
}
}  // namespace

namespace testing_support {
std::size_t AllocationCount() { return allocations.load(std::memory_order_relaxed); }

void RecordAllocationSites(bool on) {
    if (on) {
        void* warm[1];
        backtrace(warm, 1);  // loads the unwinder now, not inside a measured frame
    }
    recording = on;
}

const uint64_t* TakeAllocationSites(std::size_t& count) {
    count = siteCount;
    siteCount = 0;
    return sites.data();
}

const char* DescribeAllocationSite(uint64_t site) {
    static std::string text;
    text.clear();
    const Stack* s = FindStack(site);
    if (!s || s->depth == 0) return "\n    (no stack kept)";
    char** names = __sanitizer_symbolize_pc ? nullptr : backtrace_symbols(s->frames, s->depth);
    bool inAllocator = true;
    for (int f = 3; f < s->depth; ++f) {
        char line[512] = "?";
        if (__sanitizer_symbolize_pc) __sanitizer_symbolize_pc(s->frames[f], "%F %L", line, sizeof line);
        const std::string frame = names ? names[f] : line;
        // The allocator's own frames (the sanitizer's, the standard library's) say nothing.
        if (inAllocator && (frame.find("sanitizer") != std::string::npos || frame.find("asan") != std::string::npos ||
                            frame.find("/c++/") != std::string::npos || frame.find("libc.so") != std::string::npos))
            continue;
        inAllocator = false;
        (text += "\n    ") += frame;
    }
    std::free(names);
    return text.c_str();
}
}  // namespace testing_support

#if defined(RUNNER_COUNT_BY_HOOK)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));

namespace {
void OnMalloc(const volatile void*, std::size_t) { Count(); }
void OnFree(const volatile void*) {}
// Installed before main, so every allocation of the binary is seen.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}  // namespace
#else
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) {
    Count();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    Count();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    Count();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    Count();
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}

void* operator new(std::size_t size) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t a) {
    if (void* p = aligned_alloc(std::size_t(a), size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t a) { return operator new(size, a); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#endif
