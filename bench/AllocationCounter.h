// Counts global operator new calls so benchmarks can report heap allocations per frame.
#pragma once

#include <cstdint>

namespace bench {
uint64_t AllocationCount();
}
