// The body of SampleHistogram::Add, inline for the sample intake: the exported function is
// reached through the symbol table, which the hot path should not pay for.
#ifndef KEZTRACE2_REPORT_HISTOGRAM_ADD_H
#define KEZTRACE2_REPORT_HISTOGRAM_ADD_H

#include "sample_histogram.h"

// The buckets a histogram may use: its count, but never more than its arrays hold. The count
// is a public field, and a host can write anything into it.
inline KEZULONG BucketsInUse(const SampleHistogram& h) {
    return h.ulBucketCount < SampleHistogram::kMaxBuckets ? h.ulBucketCount : (KEZULONG)SampleHistogram::kMaxBuckets;
}

// Counts v in the first bucket whose bound is not below it. The search takes the same
// steps for every value (a lower bound search with a conditional step instead of a
// branch), so that varying samples cost no mispredicted branches.
inline void HistogramAdd(SampleHistogram& h, KEZULONG v) {
    const KEZULONG nBuckets = BucketsInUse(h);
    KEZULONG n = nBuckets;
    if (n == 0) return;
    const KEZULONG* base = h.ulBounds;
    while (n > 1) {
        KEZULONG half = n / 2;
        base = base[half] < v ? base + half : base;
        n -= half;
    }
    KEZULONG i = (KEZULONG)(base - h.ulBounds) + (*base < v ? 1 : 0);
    if (i < nBuckets) {
        h.ulSum += v;
        ++h.ulCounters[i];
    }
}

#endif
