// The series table: its class and bucket names follow from its bounds and units, and each row
// is wired to the accumulators, histogram, snapshot field and record words of its kind.
#include <gtest/gtest.h>

#include <string>

#include "report/class_series.h"
#include "report/report.h"

namespace {

// v in the series' unit: tenths of a frame per second as "15.1", "10".
std::string InUnit(KEZULONG v, const SeriesUnit& unit) {
    std::string s = std::to_string(v / unit.perUnit);
    if (unit.perUnit == 10 && v % 10) s += "." + std::to_string(v % 10);
    return s;
}

std::string WithUnit(const std::string& n, const SeriesUnit& unit) {
    std::string symbol = unit.symbol;
    if (symbol.empty()) return n;
    return symbol == "%" ? n + "%" : n + " " + symbol;
}

// The name a class of inclusive range [low, high] has, high 0xFFFFFFFF meaning no end.
std::string RangeName(KEZULONG low, KEZULONG high, const SeriesUnit& unit) {
    if (high == 0xFFFFFFFFu) return "at least " + WithUnit(InUnit(low, unit), unit);
    if (low == high) return WithUnit(InUnit(low, unit), unit);
    if (low == 0) return "at most " + WithUnit(InUnit(high, unit), unit);
    return WithUnit(InUnit(low, unit) + "-" + InUnit(high, unit), unit);
}

TEST(ClassSeries, ClassNamesFollowFromTheBounds) {
    for (const ClassSeries* s : kClassSeries) {
        for (KEZULONG k = 0; k < s->classCount; ++k) {
            KEZULONG low = k == 0 ? 0 : s->bounds[k - 1] + 1;
            KEZULONG high = k + 1 == s->classCount ? 0xFFFFFFFFu : s->bounds[k];
            std::string expected = RangeName(low, high, s->unit);
            // The interval series also counts steps backwards in its first class.
            if (s->rule == kCountedByInterval && k == 0)
                expected = "under " + WithUnit(InUnit(high + 1, s->unit), s->unit);
            EXPECT_EQ(s->classNames[k], expected) << s->title << " class " << k + 1;
        }
        for (KEZULONG k = 1; k + 1 < s->classCount; ++k) EXPECT_LT(s->bounds[k - 1], s->bounds[k]) << s->title;
    }
    // The names the record's readers were promised for the I-frame packet word.
    EXPECT_STREQ(kIFramePacketsSeries.classNames[0], "at most 2");
    EXPECT_STREQ(kIFramePacketsSeries.classNames[3], "at least 7");
}

TEST(ClassSeries, BucketNamesFollowFromTheBounds) {
    for (const BoundList* list : {&kBitRateList, &kFrameRateList, &kLossList, &kJitterList}) {
        ASSERT_LE(list->count, (KEZULONG)SampleHistogram::kMaxBuckets);
        EXPECT_EQ(list->bounds[0], 0u) << list->name;
        EXPECT_EQ(list->bounds[list->count - 1], 0xFFFFFFFFu) << list->name;
        EXPECT_STREQ(list->bucketNames[0], WithUnit("0", list->unit).c_str()) << list->name;
        for (KEZULONG b = 1; b < list->count; ++b) {
            EXPECT_LT(list->bounds[b - 1], list->bounds[b]) << list->name;
            KEZULONG high = b + 1 == list->count ? 0xFFFFFFFFu : list->bounds[b];
            EXPECT_EQ(list->bucketNames[b], RangeName(list->bounds[b - 1] + 1, high, list->unit))
                << list->name << " bucket " << b;
        }
    }
}

// A fresh report's histograms carry the table's bounds, and each histogram row's words have
// room for exactly its buckets.
TEST(ClassSeries, HistogramsAreConfiguredFromTheTable) {
    CKezReport r;
    for (const HistogramSeries* h : kHistogramSeries) {
        const SampleHistogram& hist = r.m_oNeedTempData.*h->histogram;
        ASSERT_EQ(hist.ulBucketCount, h->list->count) << h->title;
        for (KEZULONG b = 0; b < h->list->count; ++b) EXPECT_EQ(hist.ulBounds[b], h->list->bounds[b]) << h->title;
        EXPECT_EQ(h->wordCount * 4, h->list->count) << h->title;
    }
    // A class series fed by a histogram's kind names the same histogram.
    for (const ClassSeries* s : kClassSeries)
        for (const HistogramSeries* h : kHistogramSeries)
            if (s->kind == h->kind) {
                EXPECT_TRUE(s->histogram == h->histogram) << s->title;
            }
}

// One sample just above the first bound of each series lands in class 2 of its own counters,
// its histogram and its snapshot field, and the final step writes 100% of class 2 into the
// series' word.
TEST(ClassSeries, EachRowIsWiredToItsKind) {
    for (const ClassSeries* s : kClassSeries) {
        if (s->rule != kCountedByBounds) continue;
        CKezReport r;
        const KEZULONG v = s->bounds[0] + 1;
        ASSERT_EQ(r.WriteGrossReport(s->kind, v), 1);
        const _NeedTempDataStruct& t = r.m_oNeedTempData;
        EXPECT_EQ(t.*s->samples, 1u) << s->title;
        for (KEZULONG k = 0; k < s->classCount; ++k) EXPECT_EQ(t.*s->counters[k], k == 1 ? 1u : 0u) << s->title;
        if (s->sum) {
            EXPECT_EQ(t.*s->sum, v) << s->title;
        }
        if (s->histogram) {
            EXPECT_EQ((t.*s->histogram).Count(), 1u) << s->title;
        }
        if (s->audioSnapshot) {
            EXPECT_EQ(r.m_oAudioQuality.*s->audioSnapshot, v) << s->title;
        }
        if (s->videoSnapshot) {
            EXPECT_EQ(r.m_oVideoQuality.*s->videoSnapshot, v) << s->title;
        }
        r.CalculateFinalReportAudio(1000);
        r.CalculateFinalReportVideo();
        EXPECT_EQ(r.m_oGrossReportStruct.*s->words[0], 0x00640000u) << s->title;
    }
    // The interval series: a step of 300 ms is its second class.
    CKezReport r;
    r.WriteGrossReport(kFrameIntervalSeries.kind, 1000);
    r.WriteGrossReport(kFrameIntervalSeries.kind, 1000 + kFrameIntervalSeries.bounds[0] + 1);
    EXPECT_EQ(r.m_oNeedTempData.*kFrameIntervalSeries.counters[1], 1u);
}

}  // namespace
