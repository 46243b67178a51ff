/*
 * Checks how a report's running counters become its final record: a test plants counters in
 * m_oNeedTempData, runs CalculateFinalReportAudio or CalculateFinalReportVideo, and reads the
 * outcome from m_oGrossReportStruct. Both fixtures bind g and t to those two structures inside one
 * CKezReport, so writes through t reach the calculation directly and results show in g at once.
 * Histogram tests feed samples through WriteGrossReport instead, since the histograms are filled
 * there. Tests that must show nothing else changed clone the object before the run and compare it
 * byte by byte afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "report/report.h"
#include "report_test_util.h"

namespace {

using report_test::CloneBytes;
using report_test::DiffBytes;

typedef _NewGrossReportStruct G;
typedef _NeedTempDataStruct T;

// googletest builds a new fixture, and so a new report, for each test. The report has to be
// declared before the two references, because members are initialised in declaration order and
// both refer into it.
class FinalAudioTest : public testing::Test {
protected:
    CKezReport r;
    G& g = r.m_oGrossReportStruct;
    T& t = r.m_oNeedTempData;
};

// The elapsed time is the divisor of the byte rates, and 0 stops the whole audio step, not only
// the rates: the packet count of 9 and the 100% loss share need no division by time, yet they must
// not appear either.
TEST_F(FinalAudioTest, ZeroElapsedWritesNothing) {
    t.ulA_ByteRecv = 5000;
    t.ulA_PacketsRecv = 9;
    t.ulA_SendLossSamples = 1;
    t.ulA_SendLossNum1 = 1;
    CKezReport before;
    CloneBytes(before, r);
    r.CalculateFinalReportAudio(0);
    EXPECT_EQ(DiffBytes(before, r), "");
}

// The argument is in milliseconds and the result is bytes per second: 5000 * 1000 / 10000 = 500,
// and 2500 * 1000 / 10000 = 250.
TEST_F(FinalAudioTest, ByteRates) {
    t.ulA_ByteRecv = 5000;
    t.ulA_ByteSend = 2500;
    r.CalculateFinalReportAudio(10000);
    EXPECT_EQ(g.ulAudioByteRateAvgRecv, 500u);
    EXPECT_EQ(g.ulAudioByteRateAvgSend, 250u);
}

TEST_F(FinalAudioTest, ByteRatesUseFullWidthProducts) {
    // 5,000,000 * 1000 does not fit 32 bits; the rate must still be right.
    t.ulA_ByteRecv = 5000000;
    // The largest counter gives 4294967295 * 1000 / 10000 = 429496729.5, and the division drops
    // the half.
    t.ulA_ByteSend = 0xFFFFFFFF;
    r.CalculateFinalReportAudio(10000);
    EXPECT_EQ(g.ulAudioByteRateAvgRecv, 500000u);
    EXPECT_EQ(g.ulAudioByteRateAvgSend, 429496729u);
    // A rate too large for its member keeps the low 32 bits.
    r.CalculateFinalReportAudio(1);
    // Over one millisecond the rate is 4294967295 * 1000, which is 1000 * 2^32 - 1000, so the low
    // 32 bits are 0xFFFFFC18.
    EXPECT_EQ(g.ulAudioByteRateAvgSend, (KEZULONG)(0xFFFFFFFFull * 1000u));
}

// Once m_bReportTimeOver is set, ulA_StartTime replaces the argument as divisor: 5000 * 1000 /
// 20000 = 250, where the argument of 10000 would have given 500.
TEST_F(FinalAudioTest, TimeOverDividesByStartTick) {
    t.ulA_ByteRecv = 5000;
    t.ulA_ByteSend = 2500;
    r.m_bReportTimeOver = 1;
    t.ulA_StartTime = 20000;
    r.CalculateFinalReportAudio(10000);
    EXPECT_EQ(g.ulAudioByteRateAvgRecv, 250u);
    EXPECT_EQ(g.ulAudioByteRateAvgSend, 125u);

    // With a start tick of 0 the rates keep their values; the rest still runs.
    t.ulA_StartTime = 0;
    // A byte count that would give another rate than before, so that the 250 below can only be the
    // value kept from the first run. The argument stays non-zero because 0 would stop the other
    // audio steps too.
    t.ulA_ByteRecv = 99999;
    t.ulA_PacketsRecv = 12;
    t.ulA_AudioFECCountSamples = 4;
    t.ulA_AudioFECOnCount = 3;
    r.CalculateFinalReportAudio(10000);
    EXPECT_EQ(g.ulAudioByteRateAvgRecv, 250u);
    EXPECT_EQ(g.ulAudioByteRateAvgSend, 125u);
    EXPECT_EQ(g.ucFECStatus, 75u);
    EXPECT_EQ(g.ulAudioPacketsRecv, 12u);
}

// The bit rate average is stored in thousands: 96000 / 2 samples = 48000, stored as 48. The FEC
// status is the share of samples with it on, 3 * 100 / 4 = 75. An elapsed time of 1 only serves to
// get past the zero check.
TEST_F(FinalAudioTest, BitRateAverageAndFec) {
    t.ulA_AudioBRTotal = 96000;
    t.ulA_AudioBRTotalSamples = 2;
    t.ulA_AudioFECOnCount = 3;
    t.ulA_AudioFECCountSamples = 4;
    r.CalculateFinalReportAudio(1);
    EXPECT_EQ(g.ucAudioBRAvg, 48u);
    EXPECT_EQ(g.ucFECStatus, 75u);
    t.ulA_AudioBRTotal = 600000;  // average 300000: 300 cut to 8 bits
    t.ulA_AudioFECOnCount = 12;   // 300 %: cut to 8 bits
    r.CalculateFinalReportAudio(1);
    // Both members are one byte wide and are cut, not clamped: 300 - 256 = 44. The CPU average in
    // the video step is clamped instead.
    EXPECT_EQ(g.ucAudioBRAvg, 44u);
    EXPECT_EQ(g.ucFECStatus, 44u);
}

// A percentage word holds four classes, one byte each, with class 1 in the highest byte. Loss has
// one of two samples in classes 1 and 4, so 50 (0x32) at both ends. Jitter has 1 and 2 of three
// samples in classes 2 and 3, giving 33 (0x21) and 66 (0x42); each share is rounded down, so the
// bytes need not add up to 100.
TEST_F(FinalAudioTest, PercentageWordsAndCounters) {
    t.ulA_SendLossSamples = 2;
    t.ulA_SendLossNum1 = 1;
    t.ulA_SendLossNum4 = 1;
    t.ulA_SendJitterSamples = 3;
    t.ulA_SendJitterNum2 = 1;
    t.ulA_SendJitterNum3 = 2;
    t.ulA_PacketsRecv = 7;
    t.ulA_PacketsSend = 8;
    g.ulAudioTimeDelay = 0x11223344;  // no delay samples: kept
    r.CalculateFinalReportAudio(1);
    EXPECT_EQ(g.ulAudioPacketLossRateSend, 0x32000032u);
    EXPECT_EQ(g.ulAudioJitterSend, 0x00214200u);
    EXPECT_EQ(g.ulAudioTimeDelay, 0x11223344u);
    EXPECT_EQ(g.ulAudioPacketsRecv, 7u);
    EXPECT_EQ(g.ulAudioPacketsSend, 8u);
}

// The expected object is a clone taken after the counters are set, with the one member that should
// change edited by hand: 1 * 1000 / 1000 = 1.
TEST_F(FinalAudioTest, WritesOnlyAudioMembers) {
    t.ulA_ByteRecv = 1;
    // A video count that would make the video step write its CPU members, so a stray call from the
    // audio step would show in the comparison.
    t.ulV_CPUUsageSamples = 5;
    CKezReport expected;
    CloneBytes(expected, r);
    expected.m_oGrossReportStruct.ulAudioByteRateAvgRecv = 1;
    r.CalculateFinalReportAudio(1000);
    EXPECT_EQ(DiffBytes(expected, r), "");
}

// 50000000 * 100 is 5000000000 and does not fit 32 bits. A wrapped product of 705032704 would give
// a share of 14 instead of 100 (0x64).
TEST_F(FinalAudioTest, SharesUseFullWidthProducts) {
    t.ulA_SendDelaySamples = 50000000;
    t.ulA_SendDelayNum1 = 50000000;
    r.CalculateFinalReportAudio(1);
    EXPECT_EQ(g.ulAudioTimeDelay, 0x64000000u);
}

// Same layout as the audio fixture. The video calculation takes no elapsed time, so these tests
// have no zero-time case; its guards depend on the sample counts alone.
class FinalVideoTest : public testing::Test {
protected:
    CKezReport r;
    G& g = r.m_oGrossReportStruct;
    T& t = r.m_oNeedTempData;
};

// The record is filled with 0x5A before InitGrossReport, so the zeros are shown to come from that
// call and not from the constructor. The calculation then has to leave every byte at zero when no
// sample was counted.
TEST_F(FinalVideoTest, NewObjectStaysZero) {
    std::memset(&g, 0x5A, sizeof(g));
    r.InitGrossReport();
    r.CalculateFinalReportVideo();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&g);
    for (size_t i = 0; i < sizeof(g); ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST_F(FinalVideoTest, GuardedStepsKeepTheirMembers) {
    // Every guarded member carries a value; with no counts none of them changes, while the
    // unguarded steps rewrite theirs.
    std::memset(&g, 0x5A, sizeof(g));
    // The 0x5A fill tells a member that was skipped from one that was written with 0; on a zeroed
    // record both would look the same.
    r.CalculateFinalReportVideo();
    EXPECT_EQ(g.ulCPUUsageDetail, 0x5A5A5A5Au);
    EXPECT_EQ(g.ulActualVideoSendBRSamples, 0x5A5A5A5Au);
    EXPECT_EQ(g.ulInsideVideoSendBRSamples, 0x5A5A5A5Au);
    EXPECT_EQ(g.ulInsideVideoSendBRDetail, 0x5A5A5A5Au);
    EXPECT_EQ(g.ucResendUsage, 0x5A);
    EXPECT_EQ(g.ulVideoRecvFrameRateSamples, 0x5A5A5A5Au);
    EXPECT_EQ(g.ucToFarCapabilityBW, 0x5A);
    // From here to the histogram words the members are written on every run. An empty histogram
    // must give 0 for its words and its average, not a division by zero.
    EXPECT_EQ(g.ulVideoPacketsRecv, 0u);
    EXPECT_EQ(g.ulVideoPacketsSend, 0u);
    EXPECT_EQ(g.ulInsideVideoSendBRHist[0], 0u);
    EXPECT_EQ(g.ulInsideVideoSendBRAvg, 0u);
    EXPECT_EQ(g.ulVideoFrameRateHist3[2], 0u);
    // Not the calculation's: left as they were.
    EXPECT_EQ(g.ucVideoExtraLevel, 0x5A);
    EXPECT_EQ(g.ulVideoExtra2, 0x5A5A5A5Au);
    EXPECT_EQ(g.ulVideoReserved, 0x5A5A5A5Au);
    EXPECT_EQ(g.ulVideoBytesRecv, 0x5A5A5A5Au);
}

// One sample of four in each class is 25%, or 0x19 per byte. The CPU average shares
// ulActualVideoSendBRSamples with values stored by the intake: only the lowest byte may change, so
// 0x000302 has to survive above it.
TEST_F(FinalVideoTest, CpuUsage) {
    t.ulV_CPUUsageSamples = 4;
    t.ulV_CPUUsageNum1 = t.ulV_CPUUsageNum2 = t.ulV_CPUUsageNum3 = t.ulV_CPUUsageNum4 = 1;
    t.ulV_CPUUsageTotal = 440;
    g.ulActualVideoSendBRSamples = 0x00030200;  // the intake's lanes
    r.CalculateFinalReportVideo();
    EXPECT_EQ(g.ulCPUUsageDetail, 0x19191919u);
    EXPECT_EQ(g.ulActualVideoSendBRSamples, 0x00030264u);  // average 110, clamped to 100
    // 200 / 4 = 50 (0x32) replaces the 0x64 of the first run, so the lane is overwritten and not
    // merged with its old content.
    t.ulV_CPUUsageTotal = 200;
    r.CalculateFinalReportVideo();
    EXPECT_EQ(g.ulActualVideoSendBRSamples, 0x00030232u);
}

// The lane above the CPU byte holds 0xFF so that a carry would be visible. If the average were
// added on each run instead of replacing the byte, 100 three times would make 300 and spill into
// it.
TEST_F(FinalVideoTest, RepeatedRunsLeaveTheCpuLaneUnchanged) {
    t.ulV_CPUUsageSamples = 4;
    t.ulV_CPUUsageNum4 = 4;
    t.ulV_CPUUsageTotal = 440;
    g.ulActualVideoSendBRSamples = 0x0005FF00;
    r.CalculateFinalReportVideo();
    EXPECT_EQ(g.ulActualVideoSendBRSamples, 0x0005FF64u);
    CKezReport afterFirst;
    CloneBytes(afterFirst, r);
    r.CalculateFinalReportVideo();
    r.CalculateFinalReportVideo();
    EXPECT_EQ(g.ulActualVideoSendBRSamples, 0x0005FF64u);
    EXPECT_EQ(DiffBytes(afterFirst, r), "");
}

// Runs the four-class series together, each row tying a sample count and its four class counters
// to the record word they end up in. Destination names do not always match the series: the loss
// level goes to ulInsideVideoRecvBRSamples. Receive loss is tested separately because it has eight
// classes.
TEST_F(FinalVideoTest, PercentageWords) {
    struct Series {
        KEZULONG* samples;
        KEZULONG* nums[4];
        KEZULONG* member;
    } series[] = {
        {&t.ulV_IFramePktsTotalSamples,
         {&t.ulV_IFramePktsTotalNum1, &t.ulV_IFramePktsTotalNum2, &t.ulV_IFramePktsTotalNum3,
          &t.ulV_IFramePktsTotalNum4},
         &g.ulIFramePktsTotalDetail},
        {&t.ulV_SendLevelSamples,
         {&t.ulV_SendLevelNum1, &t.ulV_SendLevelNum2, &t.ulV_SendLevelNum3, &t.ulV_SendLevelNum4},
         &g.ulVideoSendLevelDetail},
        {&t.ulV_SendFPSSamples,
         {&t.ulV_SendFPSNum1, &t.ulV_SendFPSNum2, &t.ulV_SendFPSNum3, &t.ulV_SendFPSNum4},
         &g.ulVideoSendFrameRateDetail},
        {&t.ulV_InsideSendBitRateSamples,
         {&t.ulV_InsideSendBitRateNum1, &t.ulV_InsideSendBitRateNum2, &t.ulV_InsideSendBitRateNum3,
          &t.ulV_InsideSendBitRateNum4},
         &g.ulInsideVideoSendBRDetail},
        {&t.ulV_ActualSendBitRateSamples,
         {&t.ulV_ActualSendBitRateNum1, &t.ulV_ActualSendBitRateNum2, &t.ulV_ActualSendBitRateNum3,
          &t.ulV_ActualSendBitRateNum4},
         &g.ulActualVideoSendBRDetail},
        {&t.ulV_RecvFPSSamples,
         {&t.ulV_RecvFPSNum1, &t.ulV_RecvFPSNum2, &t.ulV_RecvFPSNum3, &t.ulV_RecvFPSNum4},
         &g.ulVideoRecvFrameRateDetail},
        {&t.ulV_InsideRecvBitRateSamples,
         {&t.ulV_InsideRecvBitRateNum1, &t.ulV_InsideRecvBitRateNum2, &t.ulV_InsideRecvBitRateNum3,
          &t.ulV_InsideRecvBitRateNum4},
         &g.ulInsideVideoRecvBRDetail},
        {&t.ulV_ActualRecvBitRateSamples,
         {&t.ulV_ActualRecvBitRateNum1, &t.ulV_ActualRecvBitRateNum2, &t.ulV_ActualRecvBitRateNum3,
          &t.ulV_ActualRecvBitRateNum4},
         &g.ulActualVideoRecvBRDetail},
        {&t.ulV_SendLossSamples,
         {&t.ulV_SendLossNum1, &t.ulV_SendLossNum2, &t.ulV_SendLossNum3, &t.ulV_SendLossNum4},
         &g.ulVideoPktLossRateSendDetail},
        {&t.ulV_RecvJitterSamples,
         {&t.ulV_RecvJitterNum1, &t.ulV_RecvJitterNum2, &t.ulV_RecvJitterNum3, &t.ulV_RecvJitterNum4},
         &g.ulVideoJitterRecvDetail},
        {&t.ulV_SendJitterSamples,
         {&t.ulV_SendJitterNum1, &t.ulV_SendJitterNum2, &t.ulV_SendJitterNum3, &t.ulV_SendJitterNum4},
         &g.ulVideoJitterSendDetail},
        {&t.ulV_TimeDelaySamples,
         {&t.ulV_TimeDelayNum1, &t.ulV_TimeDelayNum2, &t.ulV_TimeDelayNum3, &t.ulV_TimeDelayNum4},
         &g.ulVideoTimeDelay},
        {&t.ulV_LossLevelSamples,
         {&t.ulV_LossLevelNum1, &t.ulV_LossLevelNum2, &t.ulV_LossLevelNum3, &t.ulV_LossLevelNum4},
         &g.ulInsideVideoRecvBRSamples},
    };
    // Each series gets its own distinct mix so that a crossed wire shows: class k of series
    // i holds i + k samples.
    KEZULONG expected[13];
    // The row count 13 is repeated in expected and in both loops, so a new row means changing all
    // of them.
    for (int i = 0; i < 13; ++i) {
        KEZULONG n = 0, word = 0;
        for (int k = 0; k < 4; ++k) {
            *series[i].nums[k] = (KEZULONG)(i + k);
            n += (KEZULONG)(i + k);
        }
        *series[i].samples = n;
        // Builds the word from the top byte down, so class 1 ends up highest. Series 1 holds 1, 2,
        // 3 and 4 of 10 samples, giving 10, 20, 30 and 40, or 0x0A141E28.
        for (int k = 0; k < 4; ++k) word = word * 256 + (KEZULONG)(i + k) * 100 / n;
        expected[i] = word;
    }
    r.CalculateFinalReportVideo();
    for (int i = 0; i < 13; ++i) EXPECT_EQ(*series[i].member, expected[i]) << "series " << i;
    // Row 3 is the inside send bit rate, whose raw sample count, here 3 + 4 + 5 + 6 = 18, is also
    // copied into the record.
    EXPECT_EQ(g.ulInsideVideoSendBRSamples, *series[3].samples);
}

// Classes 1 to 4 go to ulVideoPktLossRateRecvDetail and classes 5 to 8 to ulVideoSendLevelSamples,
// highest byte first. With all samples in class 8 the 100 (0x64) sits in the lowest byte of the
// second word.
TEST_F(FinalVideoTest, ReceiveLossInTwoWords) {
    t.ulV_RecvLossSamples = 4;
    t.ulV_RecvLossNum8 = 4;
    t.ulV_RecvLossTotal = 4 * 300;
    r.CalculateFinalReportVideo();
    EXPECT_EQ(g.ulVideoPktLossRateRecvDetail, 0u);
    EXPECT_EQ(g.ulVideoSendLevelSamples, 0x00000064u);
    EXPECT_EQ(g.ucVideoPktLossRateRecvAvg, 44u);  // 300 cut to 8 bits

    // A second run on the same object: both words must be rebuilt, with no trace of the earlier
    // class 8. One of four samples is 25 (0x19), and the average is 40 / 4 = 10.
    t.ulV_RecvLossNum8 = 0;
    t.ulV_RecvLossNum1 = t.ulV_RecvLossNum4 = t.ulV_RecvLossNum5 = t.ulV_RecvLossNum7 = 1;
    t.ulV_RecvLossTotal = 40;
    r.CalculateFinalReportVideo();
    EXPECT_EQ(g.ulVideoPktLossRateRecvDetail, 0x19000019u);
    EXPECT_EQ(g.ulVideoSendLevelSamples, 0x19001900u);
    EXPECT_EQ(g.ucVideoPktLossRateRecvAvg, 10u);
}

// Averages are rounded down, 31 / 3 = 10, and cut to a byte, 300 to 44. The receive frame rate
// average is kept in ucFromFarCapabilityBW. Resend usage is the yes share of both answers: 1 * 100
// / (1 + 3) = 25.
TEST_F(FinalVideoTest, AveragesAndResend) {
    t.ulV_SendLossSamples = 3;
    t.ulV_SendLossTotal = 31;
    t.ulV_RecvFPSSamples = 1;
    t.ulV_RecvFPSTotal = 300;
    t.ulV_ReSendYes = 1;
    t.ulV_ReSendNo = 3;
    r.CalculateFinalReportVideo();
    EXPECT_EQ(g.ucVideoPktLossRateSendAvg, 10u);
    EXPECT_EQ(g.ucFromFarCapabilityBW, 44u);
    EXPECT_EQ(g.ucResendUsage, 25u);
}

// The shares are 50, 25, 25 and 0 out of four intervals. The average of the long gaps lands in
// ucToFarCapabilityBW and is 10 / 2 = 5 although one long gap was counted, so the divisor is not
// the plain sample count.
TEST_F(FinalVideoTest, GapIntervals) {
    t.ulV_GapNum1 = 2;
    t.ulV_GapNum2 = 1;
    t.ulV_GapNum3 = 1;
    t.ulV_LongGapSamples = 1;
    t.ulV_LongGapTotal = 10;
    r.CalculateFinalReportVideo();
    EXPECT_EQ(g.ulVideoRecvFrameRateSamples, 0x32191900u);
    EXPECT_EQ(g.ucToFarCapabilityBW, 5u);

    // Only short intervals: the step does not run.
    CKezReport other;
    other.m_oNeedTempData.ulV_GapNum1 = 5;
    other.m_oGrossReportStruct.ulVideoRecvFrameRateSamples = 0x77;
    other.CalculateFinalReportVideo();
    EXPECT_EQ(other.m_oGrossReportStruct.ulVideoRecvFrameRateSamples, 0x77u);
    EXPECT_EQ(other.m_oGrossReportStruct.ucToFarCapabilityBW, 0u);
}

// 0xFFFFFFFF intervals plus one long gap make 2^32, which is 0 in 32 bits. The share word then
// keeps its old value, while the average has its own divisor and is still written: 500 / 2 = 250.
TEST_F(FinalVideoTest, GapIntervalCountThatWrapsToZeroDoesNotDivide) {
    t.ulV_LongGapSamples = 1;
    t.ulV_LongGapTotal = 500;
    t.ulV_GapNum1 = 0xFFFFFFFF;
    g.ulVideoRecvFrameRateSamples = 0x1234;
    r.CalculateFinalReportVideo();
    EXPECT_EQ(g.ulVideoRecvFrameRateSamples, 0x1234u);
    EXPECT_EQ(g.ucToFarCapabilityBW, 250u);
}

// Histogram words hold four buckets each, first bucket in the highest byte, as shares of 255 and
// not of 100. Values 0, 150 and 150 give 255 / 3 = 85 (0x55) in bucket 0 and 170 (0xAA) in bucket
// 5, the second byte of the second word. A lone sample gives 0xFF in its bucket.
TEST_F(FinalVideoTest, HistogramWordsAndAverages) {
    r.WriteGrossReport(RST_InsideVideoSendBitRate, 0);
    r.WriteGrossReport(RST_InsideVideoSendBitRate, 150);
    r.WriteGrossReport(RST_InsideVideoSendBitRate, 150);
    for (int i = 0; i < 4; ++i) r.WriteGrossReport(RST_InsideVideoRecvBitRate, 0);
    r.WriteGrossReport(RST_ActualVideoSendBitRate, 5000);
    r.WriteGrossReport(RST_ActualVideoRecvBitRate, 41);
    r.WriteGrossReport(RST_VideoSendFPS, 300);
    r.WriteGrossReport(RST_VideoRecvFPS, 25);
    r.WriteGrossReport(RST_VideoSendLoss, 4);
    r.WriteGrossReport(RST_VideoRecvLoss, 21);
    r.WriteGrossReport(RST_VideoSendJitter, 11);
    r.WriteGrossReport(RST_VideoRecvJitter, 100);
    r.WriteGrossReport(RST_VideoFrameRate3, 71);
    // Has to come after the samples, since WriteGrossReport raises this count. The average below
    // is still (0 + 150 + 150) / 3 = 100, so it comes from the histogram and not from the plain
    // counters.
    t.ulV_InsideSendBitRateSamples = 0;  // the step's guard; the histograms go on regardless
    g.ulInsideVideoSendBRSamples = 0x42;
    r.CalculateFinalReportVideo();
    auto words = [](const KEZULONG* w, int n) { return std::vector<KEZULONG>(w, w + n); };
    EXPECT_EQ(words(g.ulInsideVideoSendBRHist, 4), (std::vector<KEZULONG>{0x55000000, 0x00AA0000, 0, 0}));
    EXPECT_EQ(words(g.ulInsideVideoRecvBRHist, 4), (std::vector<KEZULONG>{0xFF000000, 0, 0, 0}));
    EXPECT_EQ(words(g.ulActualVideoSendBRHist, 4), (std::vector<KEZULONG>{0, 0, 0, 0xFF}));
    EXPECT_EQ(words(g.ulActualVideoRecvBRHist, 4), (std::vector<KEZULONG>{0x0000FF00, 0, 0, 0}));
    EXPECT_EQ(g.ulInsideVideoSendBRAvg, 100u);
    EXPECT_EQ(g.ulInsideVideoRecvBRAvg, 0u);
    EXPECT_EQ(g.ulActualVideoSendBRAvg, 5000u);
    EXPECT_EQ(g.ulActualVideoRecvBRAvg, 41u);
    EXPECT_EQ(words(g.ulVideoSendFrameRateHist, 3), (std::vector<KEZULONG>{0, 0, 0xFF}));
    EXPECT_EQ(words(g.ulVideoRecvFrameRateHist, 3), (std::vector<KEZULONG>{0x0000FF00, 0, 0}));
    EXPECT_EQ(words(g.ulVideoPktLossRateSendHist, 2), (std::vector<KEZULONG>{0x0000FF00, 0}));
    EXPECT_EQ(words(g.ulVideoPktLossRateRecvHist, 2), (std::vector<KEZULONG>{0, 0x000000FF}));
    EXPECT_EQ(words(g.ulVideoJitterSendHist, 2), (std::vector<KEZULONG>{0x0000FF00, 0}));
    EXPECT_EQ(words(g.ulVideoJitterRecvHist, 2), (std::vector<KEZULONG>{0, 0xFF000000}));
    EXPECT_EQ(words(g.ulVideoFrameRateHist3, 3), (std::vector<KEZULONG>{0, 0x0000FF00, 0}));
    EXPECT_EQ(g.ulInsideVideoSendBRSamples, 0x42u);
    EXPECT_EQ(g.ulInsideVideoSendBRDetail, 0u);
}

// InitNeedTempData clears the plain class counters but leaves the histograms. Each of the two
// samples is therefore half of the histogram, 255 / 2 = 127 (0x7F), while the percentage word
// knows only the 300, which is 100% of class 4.
TEST_F(FinalVideoTest, HistogramsSpanResetsOfThePlainCounters) {
    r.WriteGrossReport(RST_VideoRecvFPS, 25);
    r.InitNeedTempData();
    r.WriteGrossReport(RST_VideoRecvFPS, 300);
    r.CalculateFinalReportVideo();
    EXPECT_EQ(g.ulVideoRecvFrameRateHist[0], 0x00007F00u);  // bucket 2: one of two
    EXPECT_EQ(g.ulVideoRecvFrameRateHist[2], 0x0000007Fu);  // bucket 11: one of two
    EXPECT_EQ(g.ulVideoRecvFrameRateDetail, 0x00000064u);   // only the sample after the reset
}

// Three different values, so that a swapped source would show.
TEST_F(FinalVideoTest, PacketCounters) {
    t.ulV_PacketsRecv = 11;
    t.ulV_PacketsSend = 12;
    t.ulV_ByteRecv = 13;
    r.CalculateFinalReportVideo();
    EXPECT_EQ(g.ulVideoPacketsRecv, 11u);
    EXPECT_EQ(g.ulVideoPacketsSend, 12u);
    EXPECT_EQ(g.ulVideoBytesRecv, 0u);  // copied by retrieval, not here
}

}  // namespace
