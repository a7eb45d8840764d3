#include "support/AllocationCounter.h"

#include <execinfo.h>

#include <array>
#include <cstdlib>
#include <new>
#include <string>

// The sanitizer runtime's symbolizer, when the binary has one: names with files and lines.
extern "C" void __sanitizer_symbolize_pc(void* pc, const char* format, char* out, std::size_t size)
    __attribute__((weak));

namespace {
std::size_t allocations = 0;

constexpr int kDepth = 12;
constexpr std::size_t kSites = 4096;
bool recording = false;
std::array<uint64_t, kSites> sites;
std::size_t siteCount = 0;
// One stack per distinct site, kept to describe it later.
struct Stack {
    uint64_t site = 0;
    void* frames[kDepth] = {};
    int depth = 0;
};
std::array<Stack, 1024> stacks;
std::size_t stackCount = 0;

void NoteSite() {
    void* frames[kDepth];
    const int depth = backtrace(frames, kDepth);
    uint64_t h = 1469598103934665603ull;
    // Skip this function and the operator new that called it.
    for (int i = 2; i < depth; ++i) h = (h ^ uint64_t(reinterpret_cast<uintptr_t>(frames[i]))) * 1099511628211ull;
    if (siteCount < kSites) sites[siteCount++] = h;
    for (std::size_t i = 0; i < stackCount; ++i)
        if (stacks[i].site == h) return;
    if (stackCount == stacks.size()) return;
    Stack& s = stacks[stackCount++];
    s.site = h;
    s.depth = depth;
    for (int i = 0; i < depth; ++i) s.frames[i] = frames[i];
}

void* CountedAllocate(std::size_t size, std::size_t alignment = 0) {
    ++allocations;
    if (recording) {
        recording = false;  // backtrace may allocate the first time it runs
        NoteSite();
        recording = true;
    }
    if (size == 0) size = 1;
    void* p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
}  // namespace

namespace testing_support {
std::size_t AllocationCount() { return allocations; }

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
    for (std::size_t i = 0; i < stackCount; ++i) {
        if (stacks[i].site != site) continue;
        char** names = __sanitizer_symbolize_pc ? nullptr : backtrace_symbols(stacks[i].frames, stacks[i].depth);
        for (int f = 3; f < stacks[i].depth; ++f) {
            char line[512] = "?";
            if (__sanitizer_symbolize_pc) __sanitizer_symbolize_pc(stacks[i].frames[f], "%F %L", line, sizeof line);
            (text += "\n    ") += names ? names[f] : line;
        }
        std::free(names);
    }
    return text.c_str();
}
}  // namespace testing_support

void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return CountedAllocate(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return CountedAllocate(size, std::size_t(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAllocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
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
