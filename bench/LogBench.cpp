// Cost of a log line once the log holds all it keeps, and what it allocates.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Log.h"
#include "support/AllocationCounter.h"

namespace {

// Lines of the length of a typical error (an object's path and what went wrong), not printed:
// the cost measured is keeping the line.
void BM_LogLineWhenFull(benchmark::State& state) {
    engine::Log::SetQuiet(true);
    engine::Log::Clear();
    const std::string text = "collider on 'Track/Piece (Clone)/Ramp' skipped: its bounds reach past the limit";
    for (int i = 0; i < 1000; ++i) engine::Log::Error(text);
    const uint64_t before = testing_support::AllocationCount();
    for (auto _ : state) engine::Log::Info(text);
    state.counters["allocs/line"] =
        benchmark::Counter(double(testing_support::AllocationCount() - before) / double(state.iterations()));
    engine::Log::Clear();
    engine::Log::SetQuiet(false);
}
BENCHMARK(BM_LogLineWhenFull);

}  // namespace
