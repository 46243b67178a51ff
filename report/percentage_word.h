// Share arithmetic of the final calculations.
#ifndef KEZTRACE2_REPORT_PERCENTAGE_WORD_H
#define KEZTRACE2_REPORT_PERCENTAGE_WORD_H

#include <stdint.h>

#include "../kez_api.h"

// part * 100 / whole with a 64-bit product, so that counters beyond 2^32 / 100 still give
// their true share. whole must not be 0.
inline KEZULONG PercentOf(KEZULONG part, KEZULONG whole) { return (KEZULONG)((uint64_t)part * 100u / whole); }

// Four class shares over n, the first class in bits 31-24 and the fourth in bits 7-0.
// n must not be 0.
inline KEZULONG PercentageWord(KEZULONG n1, KEZULONG n2, KEZULONG n3, KEZULONG n4, KEZULONG n) {
    return ((PercentOf(n1, n) * 256u + PercentOf(n2, n)) * 256u + PercentOf(n3, n)) * 256u + PercentOf(n4, n);
}

#endif
