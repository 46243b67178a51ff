// Counts every operator new in the process, the library's included.
#ifndef KEZTRACE2_BENCH_REPORT_NEW_COUNTER_H
#define KEZTRACE2_BENCH_REPORT_NEW_COUNTER_H

#include <cstdint>

uint64_t NewCount();

#endif
