// The cheapest call across a library boundary with __LogFunc's shape.
#ifndef KEZTRACE2_BENCH_TRACE_FLOOR_FUNCTION_H
#define KEZTRACE2_BENCH_TRACE_FLOOR_FUNCTION_H

__attribute__((visibility("default"))) void BenchFloorLog(unsigned int uLevel, const wchar_t* pszModule,
                                                          const wchar_t* pszFormat, ...);

#endif
