// The final step of one class series or histogram, for a row of the series table fixed at
// compile time: the member pointers fold into plain offsets.
#ifndef KEZTRACE2_REPORT_SERIES_SHARES_H
#define KEZTRACE2_REPORT_SERIES_SHARES_H

#include "class_series.h"
#include "percentage_word.h"

// The class shares of S over its sample count, into its word(s); nothing without samples.
template <const ClassSeries& S>
inline void PackClassShares(_NewGrossReportStruct& g, const _NeedTempDataStruct& t) {
    static_assert(S.rule == kCountedByBounds, "the interval series has its own divisor");
    const KEZULONG n = t.*S.samples;
    if (!n) return;
    g.*S.words[0] = PercentageWord(t.*S.counters[0], t.*S.counters[1], t.*S.counters[2], t.*S.counters[3], n);
    if constexpr (S.classCount == 8)
        g.*S.words[1] = PercentageWord(t.*S.counters[4], t.*S.counters[5], t.*S.counters[6], t.*S.counters[7], n);
}

// The bucket shares of H into its words (rewritten every time) and its mean, where it has one.
template <const HistogramSeries& H>
inline void PackBucketShares(_NewGrossReportStruct& g, const _NeedTempDataStruct& t) {
    const SampleHistogram& h = t.*H.histogram;
    KEZULONG* words = (KEZULONG*)((unsigned char*)&g + H.wordsOffset);
    h.PackShares(words, H.wordCount, (unsigned char)kBucketShareScale, 0);
    if constexpr (H.average != nullptr) g.*H.average = h.Average();
}

#endif
