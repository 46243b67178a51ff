// The bucket histogram.
#include "sample_histogram.h"

#include "histogram_add.h"
#include "percentage_word.h"

SampleHistogram::SampleHistogram(KEZULONG ulCount, const KEZULONG* pBounds) : ulSum(0), ulBucketCount(0) {
    for (KEZULONG i = 0; i < kMaxBuckets; ++i) {
        ulBounds[i] = 0;
        ulCounters[i] = 0;
    }
    SetBounds(ulCount, pBounds);
}

void SampleHistogram::SetBounds(KEZULONG ulCount, const KEZULONG* pBounds) {
    // A count above 16 is cut, so this copy and the later loops over the buckets stay inside the
    // two arrays.
    if (ulCount > kMaxBuckets) ulCount = kMaxBuckets;
    for (KEZULONG i = 0; i < ulCount; ++i) ulBounds[i] = pBounds[i];
    ulBucketCount = ulCount;
}

void SampleHistogram::Add(KEZULONG v) { HistogramAdd(*this, v); }

KEZULONG SampleHistogram::Count() const {
    KEZULONG c = 0;
    for (KEZULONG i = 0, n = BucketsInUse(*this); i < n; ++i) c += ulCounters[i];
    return c;
}

KEZULONG SampleHistogram::Average() const {
    KEZULONG c = Count();
    return c ? ulSum / c : 0;
}

void SampleHistogram::PackShares(KEZULONG* pWords, KEZULONG ulWordCount, unsigned char ucScale,
                                 KEZULONG ulFirstGroup) const {
    if (!pWords || ulWordCount == 0) return;
    // The words are cleared before the early returns, so an empty histogram or a first group past
    // the end gives zeros, not old contents.
    for (KEZULONG k = 0; k < ulWordCount; ++k) pWords[k] = 0;
    KEZULONG c = Count();
    if (c == 0) return;
    const KEZULONG nBuckets = BucketsInUse(*this);
    KEZULONG start = ulFirstGroup * 4;
    // The group is tested by itself because the product can wrap: group 0x40000000 times 4 is 0 in
    // 32 bits and would pass as bucket 0.
    if (ulFirstGroup >= kMaxBuckets || start >= nBuckets) return;
    // Rounded up: 10 buckets from 0 make (10 + 3) / 4 = 3 groups, the last padded with two zero
    // shares.
    KEZULONG groups = (nBuckets - start + 3) / 4;
    if (groups > ulWordCount) groups = ulWordCount;
    for (KEZULONG k = 0; k < groups; ++k) {
        KEZULONG word = 0;
        for (KEZULONG j = 0; j < 4; ++j) {
            KEZULONG b = start + 4 * k + j;
            KEZULONG share = b < nBuckets ? ScaledQuotient(ulCounters[b], ucScale, c) : 0;
            word |= (share & 0xFF) << (24 - 8 * j);
        }
        pWords[k] = word;
    }
}
