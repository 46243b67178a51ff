/*
 * An empty body kept out of the header, so ordinary compilation cannot inline it.
 */
#include "floor_function.h"

void BenchFloorLog(unsigned int, const wchar_t*, const wchar_t*, ...) {}
