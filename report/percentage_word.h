// Share arithmetic of the final calculations.
#ifndef KEZTRACE2_REPORT_PERCENTAGE_WORD_H
#define KEZTRACE2_REPORT_PERCENTAGE_WORD_H

#include <stdint.h>

#include "kez_api.h"

// part * scale / whole, exact also for parts beyond 2^32 / scale: the product is widened to
// 64 bits only when it would not fit 32 (a 64-bit division costs several times a 32-bit one).
// whole must not be 0.
inline KEZULONG ScaledQuotient(KEZULONG part, KEZULONG scale, KEZULONG whole) {
    if (scale == 0 || part <= 0xFFFFFFFFu / scale) return part * scale / whole;
    return (KEZULONG)((uint64_t)part * scale / whole);
}

// part * 100 / whole; whole must not be 0.
inline KEZULONG PercentOf(KEZULONG part, KEZULONG whole) { return ScaledQuotient(part, 100u, whole); }

// Four class shares over n, the first class in bits 31-24 and the fourth in bits 7-0.
// n must not be 0.
inline KEZULONG PercentageWord(KEZULONG n1, KEZULONG n2, KEZULONG n3, KEZULONG n4, KEZULONG n) {
    return ((PercentOf(n1, n) * 256u + PercentOf(n2, n)) * 256u + PercentOf(n3, n)) * 256u + PercentOf(n4, n);
}

#endif
