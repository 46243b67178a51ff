// An exported call that does nothing, for the cost of the call alone.
#ifndef KEZTRACE2_BENCH_REPORT_REPORT_FLOOR_H
#define KEZTRACE2_BENCH_REPORT_REPORT_FLOOR_H

__attribute__((visibility("default"))) int ReportFloorWrite(void* pObject, int kind, unsigned int value);

#endif
