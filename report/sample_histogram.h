// Public (a member of CKezReport): a fixed histogram of unsigned 32-bit samples: at most 16
// buckets with inclusive upper bounds, the running sum of the counted samples, and byte-packed
// bucket shares.
#ifndef KEZTRACE2_REPORT_SAMPLE_HISTOGRAM_H
#define KEZTRACE2_REPORT_SAMPLE_HISTOGRAM_H

#include <stddef.h>

#include "../kez_api.h"

class KEZ_API SampleHistogram {
public:
    enum { kMaxBuckets = 16 };

    // Clears every field, then takes the bounds as SetBounds does.
    SampleHistogram(KEZULONG ulCount, const KEZULONG* pBounds);

    // Takes up to 16 ascending inclusive upper bounds; 0 leaves the bounds and empties the
    // bucket list. The sum and the counters are kept.
    void SetBounds(KEZULONG ulCount, const KEZULONG* pBounds);
    // Counts v in the first bucket whose bound is not below it; a sample above the last
    // bound (or any sample while no bucket is configured) is dropped.
    void Add(KEZULONG v);
    KEZULONG Count() const;
    // The mean of the counted samples, truncated; 0 when none was counted.
    KEZULONG Average() const;
    // Writes wordCount words of bucket shares (counter * scale / Count), four buckets to a
    // word from bucket firstGroup*4 on, the lowest bucket of a group in bits 31-24.
    void PackShares(KEZULONG* pWords, KEZULONG ulWordCount, unsigned char ucScale, KEZULONG ulFirstGroup) const;

    KEZULONG ulSum;
    KEZULONG ulBucketCount;
    KEZULONG ulBounds[kMaxBuckets];
    KEZULONG ulCounters[kMaxBuckets];
};

static_assert(sizeof(KEZULONG) == 4, "the report's words are 32 bits wide");
static_assert(sizeof(SampleHistogram) == 136, "SampleHistogram is 136 bytes");
static_assert(offsetof(SampleHistogram, ulSum) == 0, "SampleHistogram layout");
static_assert(offsetof(SampleHistogram, ulBucketCount) == 4, "SampleHistogram layout");
static_assert(offsetof(SampleHistogram, ulBounds) == 8, "SampleHistogram layout");
static_assert(offsetof(SampleHistogram, ulCounters) == 72, "SampleHistogram layout");

#endif
