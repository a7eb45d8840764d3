// Counts heap allocations (operator new, malloc, calloc, realloc and the aligned forms) so
// benchmarks can report them per frame.
#pragma once

#include <cstdint>

namespace bench {
uint64_t AllocationCount();
}
