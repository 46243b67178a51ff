/*
 * Compares kind with 64 and returns 1 or 0, touching no memory.
 */
#include "report_floor.h"

int ReportFloorWrite(void* pObject, int kind, unsigned int value) {
    (void)pObject;
    (void)value;
    return kind <= 64;
}
