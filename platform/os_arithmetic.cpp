/*
 * Widens both 32-bit factors before multiplying, so no bits of the product are lost.
 */
#include "os_wrappers.h"

uint64_t OsMultiply32x32(uint32_t a, uint32_t b) { return (uint64_t)a * (uint64_t)b; }
