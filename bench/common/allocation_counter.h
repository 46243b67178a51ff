// Counts every operator new in the process (the benchmark replaces the global one; the
// library's own allocations resolve to it too).
#ifndef KEZTRACE2_BENCH_COMMON_ALLOCATION_COUNTER_H
#define KEZTRACE2_BENCH_COMMON_ALLOCATION_COUNTER_H

#include <cstdint>

uint64_t AllocationCount();

#endif
