/*
 * Checks how a report object is built, copied, assigned, partly reset and switched on and off, and
 * how its traffic counters react to each packet type. Many tests clone the object's bytes into a
 * second object, apply the allowed changes to that clone by hand, make the call and compare the
 * two. A stray write anywhere else in the object therefore fails too. The clone has to be taken
 * after the setup and before the call under test. The tests also read and set the report's public
 * members directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "report/report.h"
#include "report_test_util.h"

namespace {

using report_test::CloneBytes;
using report_test::DiffBytes;
using report_test::StdoutCapture;
using report_test::Tick;

// Looks at raw bytes, so padding must be zero as well; clearing the fields one by one would not be
// enough to pass.
bool AllZero(const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

// Treats the histograms as an array that starts at the first one. The callers index 0 to 10, so
// the eleven histogram members must stay adjacent and in their present order.
const SampleHistogram* Histograms(const _NeedTempDataStruct& t) { return &t.oV_InsideSendBitRateHist; }

// Feeds a little of everything.
void Feed(CKezReport& r) {
    // The value is never zero (kind 0 gives 1, kind 64 gives 2369), so a field that was fed can be
    // told from a cleared one. The enum cast picks the overload for single values.
    for (int kind = 0; kind <= 64; ++kind) r.WriteGrossReport((_ReportSoloType)kind, (KEZULONG)kind * 37 + 1);
    // Gives the gap stamp a fixed last value, which the copy test expects to find in
    // m_ulLastGapStamp.
    r.WriteGrossReport(RST_VideoGapStamp, 9000);
    // A plain integer does not convert to the enum, so these two calls reach the traffic overload.
    // Type 3 adds 4 to the received packets and type 160 adds 5 to the sent ones.
    r.WriteGrossReport(3, 4);
    r.WriteGrossReport(160, 5);
}

TEST(ReportLifecycleTest, NewObject) {
    // The ticks taken on both sides of the construction bracket the start time that the
    // constructor reads.
    KEZULONG before = Tick();
    CKezReport r;
    KEZULONG after = Tick();
    EXPECT_EQ(r.m_bUseReport, 1);
    EXPECT_EQ(r.m_bReportTimeOver, 0);
    EXPECT_EQ(r.m_bWriteCalled, 0u);
    EXPECT_TRUE(AllZero(&r.m_oAudioQuality, sizeof(r.m_oAudioQuality)));
    EXPECT_TRUE(AllZero(&r.m_oVideoQuality, sizeof(r.m_oVideoQuality)));
    EXPECT_TRUE(AllZero(&r.m_oGrossReportStruct, sizeof(r.m_oGrossReportStruct)));
    EXPECT_EQ(r.m_ulAudioErrBits, 0u);
    EXPECT_EQ(r.m_ulVideoErrBits, 0u);
    EXPECT_EQ(r.m_bMediaErrorSet, 0u);
    EXPECT_EQ(r.m_ulLastGapStamp, 0u);

    _NeedTempDataStruct& t = r.m_oNeedTempData;
    KEZULONG start = t.ulC_StartTime;
    EXPECT_GE(start, before);
    EXPECT_LE(start, after);
    // The other stamps must equal the first exactly, not just lie close to it; separate tick reads
    // in the constructor could differ by a millisecond.
    for (KEZULONG* p : {&t.ulA_StartTime, &t.ulA_LastByteRateTimeRecv, &t.ulA_LastByteRateTimeSend, &t.ulV_StartTime})
        EXPECT_EQ(*p, start);
    // Every other plain byte is zero.
    t.ulC_StartTime = t.ulA_StartTime = t.ulA_LastByteRateTimeRecv = t.ulA_LastByteRateTimeSend = t.ulV_StartTime = 0;
    // The range ends at the first histogram, because histograms hold bucket counts and bounds that
    // are not zero.
    EXPECT_TRUE(AllZero(&t, offsetof(_NeedTempDataStruct, oV_InsideSendBitRateHist)));

    const KEZULONG buckets[11] = {16, 16, 16, 16, 12, 12, 8, 8, 8, 8, 12};
    // The largest finite bound of each histogram. For index 4, with 12 buckets, ulBounds[10] is
    // 250 and ulBounds[11] is 0xFFFFFFFF, so no sample is too large for the last bucket.
    const KEZULONG lastBelowMax[11] = {4000, 4000, 4000, 4000, 250, 250, 20, 20, 250, 250, 250};
    for (int i = 0; i < 11; ++i) {
        const SampleHistogram& h = Histograms(t)[i];
        EXPECT_EQ(h.ulBucketCount, buckets[i]) << i;
        EXPECT_EQ(h.ulBounds[0], 0u) << i;
        EXPECT_EQ(h.ulBounds[buckets[i] - 1], 0xFFFFFFFFu) << i;
        EXPECT_EQ(h.ulBounds[buckets[i] - 2], lastBelowMax[i]) << i;
        EXPECT_EQ(h.Count(), 0u) << i;
        EXPECT_EQ(h.ulSum, 0u) << i;
    }
}

TEST(ReportLifecycleTest, CopyIsCompleteAndIndependent) {
    CKezReport source;
    Feed(source);
    // Both flags are changed after feeding, since they can close the intake. Values other than 0
    // and 1 show that the copy keeps the number itself and does not reduce it to true or false.
    source.m_bReportTimeOver = 3;
    source.SetReport(7);

    CKezReport copy(source);
    EXPECT_EQ(std::memcmp(&copy.m_oGrossReportStruct, &source.m_oGrossReportStruct, 384), 0);
    EXPECT_EQ(std::memcmp(&copy.m_oAudioQuality, &source.m_oAudioQuality, 32), 0);
    EXPECT_EQ(std::memcmp(&copy.m_oVideoQuality, &source.m_oVideoQuality, 56), 0);
    // One comparison spans all eleven histograms, again relying on their being adjacent.
    EXPECT_EQ(std::memcmp(&copy.m_oNeedTempData.oV_InsideSendBitRateHist,
                          &source.m_oNeedTempData.oV_InsideSendBitRateHist, 11 * sizeof(SampleHistogram)),
              0);
    EXPECT_EQ(copy.m_oNeedTempData.ulV_RecvLossNum8, source.m_oNeedTempData.ulV_RecvLossNum8);
    EXPECT_EQ(copy.m_oNeedTempData.ulA_PacketsRecv, 4u);
    EXPECT_EQ(copy.m_oNeedTempData.ucV_OpCapIsDisable, 1u);
    EXPECT_EQ(copy.m_bWriteCalled, 1u);
    EXPECT_EQ(copy.m_bUseReport, 7);
    EXPECT_EQ(copy.m_bReportTimeOver, 3);
    EXPECT_EQ(copy.m_ulAudioErrBits, source.m_ulAudioErrBits);
    EXPECT_EQ(copy.m_ulVideoErrBits, source.m_ulVideoErrBits);
    EXPECT_EQ(copy.m_bMediaErrorSet, 1u);
    EXPECT_EQ(copy.m_ulLastGapStamp, 9000u);

    // Resetting the copy leaves the source alone.
    KEZULONG sourcePackets = source.m_oNeedTempData.ulA_PacketsRecv;
    copy.InitNeedTempData();
    copy.InitGrossReport();
    EXPECT_EQ(source.m_oNeedTempData.ulA_PacketsRecv, sourcePackets);
    // The width was fed a non-zero value, so a record shared between the two objects would read 0
    // here.
    EXPECT_NE(source.m_oGrossReportStruct.ulWidth, 0u);
}

TEST(ReportLifecycleTest, AssignmentCopiesEverything) {
    CKezReport source;
    Feed(source);
    CKezReport target;
    // Gives the target a value of its own that the assignment has to overwrite.
    target.WriteGrossReport(RST_VideoWidth, 1);
    CKezReport* result = &(target = source);
    EXPECT_EQ(result, &target);
    EXPECT_EQ(std::memcmp(&target.m_oGrossReportStruct, &source.m_oGrossReportStruct, 384), 0);
    EXPECT_EQ(target.m_oNeedTempData.oV_RecvLossHist.Count(), source.m_oNeedTempData.oV_RecvLossHist.Count());
    EXPECT_EQ(target.m_oNeedTempData.ulV_LongGapSamples, source.m_oNeedTempData.ulV_LongGapSamples);
    EXPECT_EQ(target.m_ulLastGapStamp, source.m_ulLastGapStamp);

    // Through the virtual destructor: assignment kept the target's class intact.
    CKezReport* heap = new CKezReport();
    *heap = source;
    delete heap;
}

TEST(ReportLifecycleTest, SelfAssignmentChangesNothing) {
    CKezReport r;
    Feed(r);
    CKezReport before;
    // A freshly built object has its own start ticks; cloning replaces them, so that only the
    // assignment can cause a difference.
    CloneBytes(before, r);
    // Assigning through a reference avoids the warning some compilers give for a plain
    // self-assignment.
    CKezReport& alias = r;
    r = alias;
    EXPECT_EQ(DiffBytes(before, r), "");
}

TEST(ReportLifecycleTest, InitNeedTempDataKeepsHistogramsAndObjectState) {
    CKezReport r;
    Feed(r);
    CKezReport before;
    CloneBytes(before, r);
    KEZULONG t0 = Tick();
    r.InitNeedTempData();
    KEZULONG t1 = Tick();

    _NeedTempDataStruct& t = r.m_oNeedTempData;
    EXPECT_GE(t.ulC_StartTime, t0);
    EXPECT_LE(t.ulC_StartTime, t1);
    KEZULONG start = t.ulC_StartTime;
    EXPECT_EQ(t.ulA_StartTime, start);
    EXPECT_EQ(t.ulA_LastByteRateTimeRecv, start);
    EXPECT_EQ(t.ulA_LastByteRateTimeSend, start);
    EXPECT_EQ(t.ulV_StartTime, start);
    EXPECT_EQ(t.ulC_StartFlag | t.ulA_StartFlag | t.ulV_StartFlag | t.ucV_OpPktOkFlag, 0u);

    // Everything else but the plain block is as it was.
    CKezReport expected;
    CloneBytes(expected, before);
    // Takes over the plain block from the reset object, which leaves the comparison to cover the
    // histograms and all state outside the accumulators.
    std::memcpy(static_cast<void*>(&expected.m_oNeedTempData), &r.m_oNeedTempData,
                offsetof(_NeedTempDataStruct, oV_InsideSendBitRateHist));
    EXPECT_EQ(DiffBytes(expected, r), "");
    // The one frame-rate sample from Feed is still counted after the reset.
    EXPECT_EQ(t.oV_SendFPSHist.Count(), 1u);

    // Clears the five stamps so that the rest of the block can be tested for zero. This alters the
    // object, so it must follow the comparison above.
    t.ulC_StartTime = t.ulA_StartTime = t.ulA_LastByteRateTimeRecv = t.ulA_LastByteRateTimeSend = t.ulV_StartTime = 0;
    EXPECT_TRUE(AllZero(&t, offsetof(_NeedTempDataStruct, oV_InsideSendBitRateHist)));
}

// Accumulators, quality blocks, error bits and flags must survive; only the record is zeroed in
// the expected object.
TEST(ReportLifecycleTest, InitGrossReportClearsOnlyTheRecord) {
    CKezReport r;
    Feed(r);
    CKezReport expected;
    CloneBytes(expected, r);
    std::memset(&expected.m_oGrossReportStruct, 0, sizeof(expected.m_oGrossReportStruct));
    r.InitGrossReport();
    EXPECT_EQ(DiffBytes(expected, r), "");
}

TEST(ReportLifecycleTest, SetReportSwitchesIntake) {
    CKezReport r;
    // Intake is open only at 1 among the values tried here: 2 and -1 count as true in C++ but
    // still block both kinds of write.
    for (int use : {0, 2, -1}) {
        r.SetReport(use);
        EXPECT_EQ(r.m_bUseReport, use);
        r.WriteGrossReport(RST_VideoWidth, 100 + use);
        r.WriteGrossReport(5, 1);
        EXPECT_EQ(r.m_oGrossReportStruct.ulWidth, 0u);
        EXPECT_EQ(r.m_oNeedTempData.ulA_PacketsRecv, 0u);
    }
    r.SetReport(1);
    r.WriteGrossReport(RST_VideoWidth, 640);
    EXPECT_EQ(r.m_oGrossReportStruct.ulWidth, 640u);
}

struct TrafficCase {
    KEZULONG type;
    std::vector<int> counters;  // indexes into the eight traffic counters
};

// The index lists of the test cases depend on this order: 0 to 4 are receive counters, 5 to 7 send
// counters. The index is not checked, so it must stay within 0 to 7.
KEZULONG* TrafficCounter(_NeedTempDataStruct& t, int i) {
    KEZULONG* all[8] = {&t.ulA_PacketsRecv,           &t.ulA_RTCPPacketsRecv,      &t.ulA_RTPPacketsRecv,
                        &t.ulA_EffectRTCPPacketsRecv, &t.ulA_EffectRTPPacketsRecv, &t.ulA_PacketsSend,
                        &t.ulA_RTCPPacketsSend,       &t.ulA_RTPPacketsSend};
    return all[i];
}

class TrafficTypeTest : public testing::TestWithParam<TrafficCase> {};

TEST_P(TrafficTypeTest, AddsToItsCounters) {
    const TrafficCase& c = GetParam();
    CKezReport r;
    CKezReport expected;
    CloneBytes(expected, r);
    expected.m_bWriteCalled = 1;
    // Two writes of 2 must add up to 4 in every listed counter, while the byte comparison proves
    // that the unlisted ones stay at zero.
    for (int i : c.counters) *TrafficCounter(expected.m_oNeedTempData, i) = 4;
    StdoutCapture out;
    EXPECT_EQ(r.WriteGrossReport(c.type, (KEZULONG)2), 1);
    EXPECT_EQ(r.WriteGrossReport(c.type, (KEZULONG)2), 1);
    EXPECT_EQ(out.Take(), "");
    EXPECT_EQ(DiffBytes(expected, r), "") << "type " << c.type;
}

// Type 21 with {0, 2, 4}, for example, raises all received packets, the received RTP packets and
// the effective RTP packets.
INSTANTIATE_TEST_SUITE_P(Types, TrafficTypeTest,
                         testing::Values(TrafficCase{3, {0, 1}}, TrafficCase{5, {0, 2}}, TrafficCase{11, {0, 1, 3}},
                                         TrafficCase{21, {0, 2, 4}}, TrafficCase{96, {5, 6}},
                                         TrafficCase{160, {5, 7}}));

TEST(ReportLifecycleTest, UnsupportedTrafficType) {
    // 2 and 97 lie right beside the supported 3 and 96, so matching a range instead of the exact
    // type would be noticed.
    for (KEZULONG type : {0u, 1u, 2u, 7u, 32u, 97u, 0xFFFFFFFFu}) {
        CKezReport r;
        CKezReport expected;
        CloneBytes(expected, r);
        // Even a rejected type marks the object as written to; nothing else in it may change.
        expected.m_bWriteCalled = 1;
        StdoutCapture out;
        EXPECT_EQ(r.WriteGrossReport(type, (KEZULONG)1), 0) << type;
        EXPECT_EQ(out.Take(), "We do not support this type in WriteGrossReport!\n") << type;
        EXPECT_EQ(DiffBytes(expected, r), "") << type;
    }
}

TEST(ReportLifecycleTest, TrafficWhileSwitchedOff) {
    for (int timeOver : {0, 1}) {
        CKezReport r;
        if (timeOver)
            r.m_bReportTimeOver = 1;
        else
            r.SetReport(0);
        CKezReport expected;
        CloneBytes(expected, r);
        expected.m_bWriteCalled = 1;
        StdoutCapture out;
        // Type 7 is unsupported, yet it returns 1 and prints nothing here. The closed intake must
        // therefore be tested before the type is.
        EXPECT_EQ(r.WriteGrossReport((KEZULONG)7, (KEZULONG)1), 1);
        EXPECT_EQ(r.WriteGrossReport((KEZULONG)3, (KEZULONG)1), 1);
        EXPECT_EQ(out.Take(), "");
        EXPECT_EQ(DiffBytes(expected, r), "");
    }
}

TEST(ReportLifecycleTest, TrafficCountersWrap) {
    CKezReport r;
    r.WriteGrossReport((KEZULONG)160, 0xFFFFFFFFu);
    r.WriteGrossReport((KEZULONG)160, (KEZULONG)3);
    // 0xFFFFFFFF + 3 is 2 modulo 2^32; the counters wrap and do not stop at the maximum.
    EXPECT_EQ(r.m_oNeedTempData.ulA_PacketsSend, 2u);
    EXPECT_EQ(r.m_oNeedTempData.ulA_RTPPacketsSend, 2u);
}

}  // namespace
