/*
 * Checks how a histogram sorts samples into at most 16 buckets, keeps their count, sum and
 * average, and packs the shares of the buckets into words. A sample goes to the first bucket whose
 * upper bound is not below it. Packing scales each bucket's part of all samples, by default to
 * 255, and puts four buckets into a word, the lowest one in the top byte. Such a word is a group,
 * and packing can start at a later group.
 */
#include "report/sample_histogram.h"

#include <gtest/gtest.h>

#include <vector>

#include "report/class_series.h"

namespace {

SampleHistogram BitRate() { return SampleHistogram(16, BitRateBounds); }

// The bucket a single sample lands in, or -1 when it is dropped.
int BucketOf(SampleHistogram h, KEZULONG v) {
    // The histogram is passed by value, so the caller's object does not receive this sample.
    h.Add(v);
    for (KEZULONG i = 0; i < SampleHistogram::kMaxBuckets; ++i)
        if (h.ulCounters[i]) return (int)i;
    return -1;
}

std::vector<KEZULONG> Pack(const SampleHistogram& h, KEZULONG words, KEZULONG firstGroup = 0,
                           unsigned char scale = 255) {
    // The filler shows up in the result if PackShares leaves a requested word unwritten.
    std::vector<KEZULONG> out(words, 0xDEADBEEF);
    h.PackShares(out.data(), words, scale, firstGroup);
    return out;
}

TEST(SampleHistogramTest, ConstructionClearsAndConfigures) {
    SampleHistogram h(12, FrameRateBounds);
    EXPECT_EQ(h.ulSum, 0u);
    EXPECT_EQ(h.ulBucketCount, 12u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(h.ulCounters[i], 0u);
        // Bounds beyond the configured count must be zero, not left uninitialised.
        EXPECT_EQ(h.ulBounds[i], i < 12 ? FrameRateBounds[i] : 0u) << i;
    }
}

struct BucketCase {
    const KEZULONG* bounds;
    KEZULONG count;
    KEZULONG value;
    int bucket;
};

class SampleHistogramBucketTest : public testing::TestWithParam<BucketCase> {};

TEST_P(SampleHistogramBucketTest, SampleLandsInItsBucket) {
    const BucketCase& c = GetParam();
    EXPECT_EQ(BucketOf(SampleHistogram(c.count, c.bounds), c.value), c.bucket) << "value " << c.value;
}

// Many cases come in pairs around a bound, which is inclusive: 40 still lands in bucket 1, 41 in
// bucket 2.
INSTANTIATE_TEST_SUITE_P(Bounds, SampleHistogramBucketTest,
                         testing::Values(BucketCase{BitRateBounds, 16, 0, 0}, BucketCase{BitRateBounds, 16, 1, 1},
                                         BucketCase{BitRateBounds, 16, 40, 1}, BucketCase{BitRateBounds, 16, 41, 2},
                                         BucketCase{BitRateBounds, 16, 100, 4}, BucketCase{BitRateBounds, 16, 101, 5},
                                         BucketCase{BitRateBounds, 16, 4000, 14},
                                         BucketCase{BitRateBounds, 16, 4001, 15},
                                         BucketCase{BitRateBounds, 16, 0xFFFFFFFF, 15}, BucketCase{LossBounds, 8, 3, 1},
                                         BucketCase{LossBounds, 8, 4, 2}, BucketCase{LossBounds, 8, 20, 6},
                                         BucketCase{LossBounds, 8, 21, 7}, BucketCase{JitterBounds, 8, 250, 6},
                                         BucketCase{JitterBounds, 8, 251, 7}, BucketCase{FrameRateBounds, 12, 250, 10},
                                         BucketCase{FrameRateBounds, 12, 251, 11}));

TEST(SampleHistogramTest, SampleAboveLastBoundIsDropped) {
    const KEZULONG bounds[] = {0, 10, 20};
    SampleHistogram h(3, bounds);
    // 21 exceeds the last bound, so it must change neither the counters nor the sum; 20 equals
    // that bound and is accepted.
    h.Add(21);
    EXPECT_EQ(h.Count(), 0u);
    EXPECT_EQ(h.ulSum, 0u);
    h.Add(20);
    EXPECT_EQ(h.ulCounters[2], 1u);
    EXPECT_EQ(h.ulSum, 20u);
}

TEST(SampleHistogramTest, NoBucketsIgnoresSamples) {
    SampleHistogram h(0, BitRateBounds);
    EXPECT_EQ(h.ulBucketCount, 0u);
    h.Add(5);
    EXPECT_EQ(h.Count(), 0u);
    EXPECT_EQ(h.ulSum, 0u);
}

TEST(SampleHistogramTest, CountAverageAndShares) {
    SampleHistogram h = BitRate();
    h.Add(0);
    h.Add(100);
    h.Add(100);
    EXPECT_EQ(h.Count(), 3u);
    EXPECT_EQ(h.Average(), 66u);
    // One of three samples gives 255 / 3 = 85 (0x55) for bucket 0, two give 170 (0xAA) for bucket
    // 4, the top byte of the second word. The average 200 / 3 is cut to 66.
    EXPECT_EQ(Pack(h, 4), (std::vector<KEZULONG>{0x55000000, 0xAA000000, 0, 0}));

    SampleHistogram h2 = BitRate();
    h2.Add(0);
    h2.Add(150);
    h2.Add(101);
    // 101 and 150 share bucket 5, one byte lower than bucket 4 above.
    EXPECT_EQ(Pack(h2, 4), (std::vector<KEZULONG>{0x55000000, 0x00AA0000, 0, 0}));
}

TEST(SampleHistogramTest, LastBucketOfTwelve) {
    SampleHistogram h(12, FrameRateBounds);
    h.Add(1000);
    // Bucket 11 is the last of its group and so fills the lowest byte of the third word.
    EXPECT_EQ(Pack(h, 3), (std::vector<KEZULONG>{0, 0, 0x000000FF}));
}

TEST(SampleHistogramTest, PackFromLaterGroup) {
    SampleHistogram h(12, FrameRateBounds);
    h.Add(0);    // bucket 0: outside groups 1 and 2
    h.Add(60);   // bucket 5
    h.Add(300);  // bucket 11
    h.Add(300);
    // Shares over all four samples: 63 for one, 127 for two.
    EXPECT_EQ(Pack(h, 4, 1), (std::vector<KEZULONG>{0x003F0000, 0x0000007F, 0, 0}));
    // Group 3 would begin at bucket 12, just past the twelve in use.
    EXPECT_EQ(Pack(h, 4, 3), (std::vector<KEZULONG>{0, 0, 0, 0}));
    // A group number whose bucket index overflows 32 bits writes nothing but zeros.
    EXPECT_EQ(Pack(h, 2, 0x40000000), (std::vector<KEZULONG>{0, 0}));
}

TEST(SampleHistogramTest, PackLimitedByWordCount) {
    SampleHistogram h = BitRate();
    h.Add(5000);
    // 5000 is in bucket 15, and two words reach only as far as bucket 7.
    EXPECT_EQ(Pack(h, 2), (std::vector<KEZULONG>{0, 0}));
    EXPECT_EQ(Pack(h, 4), (std::vector<KEZULONG>{0, 0, 0, 0xFF}));
    EXPECT_EQ(Pack(h, 5), (std::vector<KEZULONG>{0, 0, 0, 0xFF, 0}));
}

TEST(SampleHistogramTest, EmptyHistogram) {
    SampleHistogram h = BitRate();
    EXPECT_EQ(h.Count(), 0u);
    // An empty histogram must yield 0 without dividing by its zero count.
    EXPECT_EQ(h.Average(), 0u);
    EXPECT_EQ(Pack(h, 4), (std::vector<KEZULONG>{0, 0, 0, 0}));
}

TEST(SampleHistogramTest, NullOrZeroWordsWriteNothing) {
    SampleHistogram h = BitRate();
    h.Add(1);
    h.PackShares(nullptr, 4, 255, 0);
    KEZULONG word = 0x12345678;
    h.PackShares(&word, 0, 255, 0);
    EXPECT_EQ(word, 0x12345678u);
}

TEST(SampleHistogramTest, SumWraps) {
    SampleHistogram h = BitRate();
    h.Add(0x80000000);
    h.Add(0x80000000);
    // 2^31 added twice wraps the sum to 0. The average is taken from that wrapped sum, while the
    // count stays right.
    EXPECT_EQ(h.ulSum, 0u);
    EXPECT_EQ(h.Count(), 2u);
    EXPECT_EQ(h.Average(), 0u);
}

TEST(SampleHistogramTest, SharesUseFullWidthProducts) {
    // counter * 255 exceeds 32 bits; the share must still be the true one.
    SampleHistogram h = BitRate();
    // 20000000 * 255 is 5.1 billion, too much for 32 bits. Each bucket holds half the samples, so
    // each share is 127 (0x7F).
    h.ulCounters[0] = 20000000;
    h.ulCounters[1] = 20000000;
    EXPECT_EQ(Pack(h, 1), (std::vector<KEZULONG>{0x7F7F0000}));
}

TEST(SampleHistogramTest, SetBounds) {
    KEZULONG bounds[20];
    for (int i = 0; i < 20; ++i) bounds[i] = (KEZULONG)i * 10;
    SampleHistogram h(2, bounds);
    h.Add(5);
    // The count is capped from 20 to 16, so the last bound taken over is 15 * 10 = 150.
    h.SetBounds(20, bounds);
    EXPECT_EQ(h.ulBucketCount, 16u);
    EXPECT_EQ(h.ulBounds[15], 150u);
    EXPECT_EQ(h.ulCounters[1], 1u);  // counters and sum survive
    EXPECT_EQ(h.ulSum, 5u);
    h.SetBounds(0, bounds);
    EXPECT_EQ(h.ulBucketCount, 0u);
    EXPECT_EQ(h.ulBounds[15], 150u);  // bounds kept
    // Only three bounds are replaced, by 40, 50 and 60; the fourth still holds 30 from the earlier
    // call.
    h.SetBounds(3, bounds + 4);
    EXPECT_EQ(h.ulBucketCount, 3u);
    EXPECT_EQ(h.ulBounds[0], 40u);
    EXPECT_EQ(h.ulBounds[3], 30u);  // untouched beyond the count
}

}  // namespace

namespace {

// The bucket count is a public field: whatever a host writes there, no read or write goes
// past the 16 buckets, and a count of 16 or more behaves as 16.
TEST(SampleHistogramTest, GarbageBucketCountStaysWithinTheArrays) {
    for (KEZULONG garbage : {17u, 1000u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(garbage);
        SampleHistogram h = BitRate();
        SampleHistogram sixteen = BitRate();
        for (KEZULONG v : {0u, 50u, 4000u, 4001u, 0xFFFFFFFFu}) {
            h.Add(v);
            sixteen.Add(v);
        }
        // Both histograms hold the same samples at this point, so any later difference comes from
        // the count alone.
        h.ulBucketCount = garbage;
        h.Add(300);
        sixteen.Add(300);
        EXPECT_EQ(h.ulCounters[8], 1u);
        EXPECT_EQ(h.Count(), sixteen.Count());
        EXPECT_EQ(h.Average(), sixteen.Average());
        // Group 3 is the last with real buckets, 4 the first past them, and the largest value
        // overflows the bucket index.
        for (KEZULONG group : {0u, 3u, 4u, 0xFFFFFFFFu})
            EXPECT_EQ(Pack(h, 8, group), Pack(sixteen, 8, group)) << "first group " << group;
    }
}

}  // namespace
