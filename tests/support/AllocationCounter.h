// Counts every heap allocation of the binary that links AllocationCounter.cpp (operator new,
// malloc, calloc, realloc and the aligned forms): for tests and benchmarks that prove steady play
// allocates nothing. Link it only into a binary of its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace testing_support {

/// Heap allocations of any kind since the program started.
std::size_t AllocationCount();

/// While on, each allocation also notes its call site (a hash of the innermost return
/// addresses) into a fixed buffer; nothing extra is allocated.
void RecordAllocationSites(bool on);
/// Sites noted since the last call, in allocation order; `count` receives how many (the
/// buffer keeps the first 4096).
const uint64_t* TakeAllocationSites(std::size_t& count);
/// A readable call stack of one noted site (allocates: call it only to report).
const char* DescribeAllocationSite(uint64_t site);

}  // namespace testing_support
