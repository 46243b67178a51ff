/*
 * Checks what a report object hands out: the gross record, the audio and video quality snapshots,
 * and the clearing of the send-side quality values. The tests feed the object through
 * WriteGrossReport or set its public accumulators, then retrieve and compare. GetGrossReport
 * brings the record inside the object up to date and copies it out. Audio bytes trigger its audio
 * calculation and video packets its video calculation, so several tests set one of these just to
 * get the calculation to run. Retrieval can change the object, which makes the order and number of
 * calls matter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "report/report.h"
#include "report_test_util.h"

namespace {

using report_test::CloneBytes;
using report_test::DiffBytes;
using report_test::Tick;

// The quality getters return this for a null destination and 0 on success, whereas GetGrossReport
// returns 1 on success.
const KEZULONG kFail = 0x80004005u;

// Fills the record with non-zero bytes, so that a field the retrieval fails to write does not pass
// for a zero.
_NewGrossReportStruct Garbage() {
    _NewGrossReportStruct g;
    std::memset(&g, 0xCC, sizeof(g));
    return g;
}

// Compares padding as well, so two records with equal fields but different padding bytes count as
// different.
bool SameRecord(const _NewGrossReportStruct& a, const _NewGrossReportStruct& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

TEST(GrossReportTest, NewObjectGivesZeroRecord) {
    CKezReport r;
    _NewGrossReportStruct out = Garbage();
    EXPECT_EQ(r.GetGrossReport(&out), 1);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&out);
    // ASSERT ends the test at the first wrong byte, which avoids a failure message for each byte
    // of the record.
    for (size_t i = 0; i < sizeof(out); ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST(GrossReportTest, CopiesCountersAndErrorBitsWithoutCalculating) {
    CKezReport r;
    _NeedTempDataStruct& t = r.m_oNeedTempData;
    // Only video byte counts are set. With no audio bytes and no video packets, neither
    // calculation runs, and the two values marked below must not reach the record.
    t.ulV_ByteRecv = 1;
    t.ulV_ByteSend = 2;
    t.ulA_PacketsRecv = 5;                     // the audio calculation would copy it
    r.WriteGrossReport(RST_VideoRecvFPS, 25);  // the video calculation would pack it
    r.WriteGrossReport(RST_AudioErr, 0x3);
    r.WriteGrossReport(RST_VideoErr, 0x300);
    r.WriteGrossReport(RST_DisplayType, 0xFFFFFFFF);
    _NewGrossReportStruct out = Garbage();
    EXPECT_EQ(r.GetGrossReport(&out), 1);
    EXPECT_EQ(out.ulVideoBytesRecv, 1u);
    EXPECT_EQ(out.ulVideoBytesSend, 2u);
    EXPECT_EQ(out.ulAudioBytesRecv, 0u);
    EXPECT_EQ(out.AudioErr, 0x3u);
    EXPECT_EQ(out.VideoErr, 0x300u);
    EXPECT_EQ(out.ulAudioPacketsRecv, 0u);
    EXPECT_EQ(out.ulVideoRecvFrameRateHist[0], 0u);
    EXPECT_EQ(out.ulDisplayType, 0xFF);
    // The oversized display type ends up as 0xFF, and the filler bytes after it must not receive
    // the remaining bits.
    EXPECT_EQ(out.ucFiller49[0] | out.ucFiller49[1] | out.ucFiller49[2], 0);
    EXPECT_TRUE(SameRecord(out, r.m_oGrossReportStruct));
}

// A host that writes garbage into the report's public members: the video calculation reads
// no histogram past its arrays (the sanitizer builds would stop here) and packs 16 buckets.
TEST(GrossReportTest, GarbageHistogramCountsStayWithinTheArrays) {
    CKezReport r;
    _NeedTempDataStruct& t = r.m_oNeedTempData;
    // One video packet is enough to make the video calculation run.
    t.ulV_PacketsRecv = 1;
    t.oV_InsideRecvBitRateHist.Add(0);
    // The count is spoiled only after the sample has been added, so the sample is already in
    // bucket 0.
    t.oV_InsideRecvBitRateHist.ulBucketCount = 0xFFFFFFFF;
    t.oV_RecvFPSHist.Add(0);
    t.oV_RecvFPSHist.ulBucketCount = 0x7FFFFFFF;
    _NewGrossReportStruct out;
    EXPECT_EQ(r.GetGrossReport(&out), 1);
    // The only sample is the whole share, 255, and bucket 0 occupies the top byte of the first
    // word.
    EXPECT_EQ(out.ulInsideVideoRecvBRHist[0], 0xFF000000u);
    EXPECT_EQ(out.ulVideoRecvFrameRateHist[0], 0xFF000000u);
}

TEST(GrossReportTest, AudioInOneDirectionRunsTheAudioCalculation) {
    CKezReport r;
    r.m_oNeedTempData.ulA_ByteRecv = 10;
    r.m_oNeedTempData.ulA_PacketsRecv = 5;
    // Puts the start one second back: 10 bytes in 1000 ms give a rate of 10. The lower limit of 9
    // leaves room for a delay of about 110 ms, as 10000 / 1111 is still 9.
    r.m_oNeedTempData.ulA_StartTime = Tick() - 1000;
    _NewGrossReportStruct out;
    r.GetGrossReport(&out);
    EXPECT_EQ(out.ulAudioPacketsRecv, 5u);
    EXPECT_EQ(out.ulAudioBytesRecv, 10u);
    EXPECT_LE(out.ulAudioByteRateAvgRecv, 10u);
    EXPECT_GE(out.ulAudioByteRateAvgRecv, 9u);
}

TEST(GrossReportTest, ElapsedIsMeasuredFromAudioStart) {
    CKezReport r;
    _NeedTempDataStruct& t = r.m_oNeedTempData;
    t.ulA_ByteRecv = 8192000;
    KEZULONG before = Tick();
    // The true elapsed time lies between 8192 ms and the longest value computed below. At 8192 ms
    // the rate is 8192000 * 1000 / 8192 = 1000000. That product does not fit in 32 bits, so the
    // calculation needs a wider type to reach this range.
    t.ulA_StartTime = before - 8192;
    _NewGrossReportStruct out;
    r.GetGrossReport(&out);
    KEZULONG after = Tick();
    KEZULONG longest = 8192 + (after - before);
    EXPECT_LE(out.ulAudioByteRateAvgRecv, 1000000u);
    EXPECT_GE(out.ulAudioByteRateAvgRecv, (KEZULONG)(8192000ull * 1000 / longest));
}

TEST(GrossReportTest, ElapsedAcrossTickWrap) {
    // A start tick numerically above the current one is one wrap of the counter ago.
    CKezReport r;
    _NeedTempDataStruct& t = r.m_oNeedTempData;
    t.ulA_ByteSend = 1000;
    KEZULONG before = Tick();
    t.ulA_StartTime = before + 0x80000000u;  // 2^31 ms ago, across the wrap whatever the tick
    // No destination is needed, since the result is read from the record inside the object.
    r.GetGrossReport(nullptr);
    EXPECT_EQ(r.m_oGrossReportStruct.ulAudioByteRateAvgSend, 0u);  // 1000 bytes over 24 days
    t.ulA_StartTime = before + 0xFFFFFC18u;                        // 1000 ms ago: wraps when before < 1000
    r.GetGrossReport(nullptr);
    // 1000 bytes in 1000 ms give 1000; the lower limit of 900 tolerates roughly 110 ms of delay.
    EXPECT_LE(r.m_oGrossReportStruct.ulAudioByteRateAvgSend, 1000u);
    EXPECT_GE(r.m_oGrossReportStruct.ulAudioByteRateAvgSend, 900u);
}

TEST(GrossReportTest, VideoPacketsRunTheVideoCalculation) {
    CKezReport r;
    r.WriteGrossReport(RST_VideoPacketsSend, 3);
    r.WriteGrossReport(RST_VideoRecvFPS, 25);
    _NewGrossReportStruct out;
    r.GetGrossReport(&out);
    EXPECT_EQ(out.ulVideoPacketsSend, 3u);
    // A frame rate of 25 falls into bucket 2, which is the third byte from the top, and as the
    // only sample it gets the full share of 255.
    EXPECT_EQ(out.ulVideoRecvFrameRateHist[0], 0x0000FF00u);
}

TEST(GrossReportTest, No1stBitClearedAfterTheCopy) {
    CKezReport r;
    r.WriteGrossReport(RST_VideoErr, 0x41);
    // Writing 0 here is what makes bit 0x40 last for one retrieval only.
    r.WriteGrossReport(RST_OpCapDisable, 0);
    _NewGrossReportStruct out;
    r.GetGrossReport(&out);
    // The first retrieval still delivers the bit, because it is cleared after the copy; the second
    // one shows 0x01 alone.
    EXPECT_EQ(out.VideoErr, 0x41u);
    r.GetGrossReport(&out);
    EXPECT_EQ(out.VideoErr, 0x01u);
    // A later write is merged with the bits already held: 0x01 and 0x40 give 0x41 again.
    r.WriteGrossReport(RST_VideoErr, 0x40);
    r.GetGrossReport(&out);
    EXPECT_EQ(out.VideoErr, 0x41u);

    // Without the write of RST_OpCapDisable, the bit stays through repeated retrievals.
    CKezReport keeps;
    keeps.WriteGrossReport(RST_VideoErr, 0x41);
    keeps.GetGrossReport(&out);
    keeps.GetGrossReport(&out);
    EXPECT_EQ(out.VideoErr, 0x41u);
}

TEST(GrossReportTest, MaxGapTimeReplacesTheSendCount) {
    CKezReport r;
    // Lets the video calculation run, so that the number of send samples, here 2, is put into the
    // record.
    r.WriteGrossReport(RST_VideoPacketsRecv, 1);
    r.WriteGrossReport(RST_InsideVideoSendBitRate, 100);
    r.WriteGrossReport(RST_InsideVideoSendBitRate, 100);
    _NewGrossReportStruct out;
    r.GetGrossReport(&out);
    EXPECT_EQ(out.ulInsideVideoSendBRSamples, 2u);
    // Once a maximum gap time has been written, it takes the place of the sample count in the same
    // field.
    r.WriteGrossReport(RST_VideoMaxGapTime, 7000);
    r.GetGrossReport(&out);
    EXPECT_EQ(out.ulInsideVideoSendBRSamples, 7000u);

    // Without video packets and without send samples the earlier value stays.
    CKezReport other;
    other.m_oGrossReportStruct.ulInsideVideoSendBRSamples = 9;
    other.GetGrossReport(&out);
    EXPECT_EQ(out.ulInsideVideoSendBRSamples, 9u);
}

TEST(GrossReportTest, ReadableWhileIntakeIsOff) {
    CKezReport r;
    r.WriteGrossReport(RST_VideoBytesRecv, 77);
    // The value has to be fed first, since both switches block later writes; neither of them
    // blocks reading.
    r.SetReport(0);
    r.m_bReportTimeOver = 1;
    _NewGrossReportStruct out;
    EXPECT_EQ(r.GetGrossReport(&out), 1);
    EXPECT_EQ(out.ulVideoBytesRecv, 77u);
}

TEST(GrossReportTest, SecondRetrievalWithNothingFedIsStable) {
    CKezReport r;
    for (KEZULONG v : {10u, 20u, 60u}) r.WriteGrossReport(RST_CPUUsage, v);
    // This value lands in bits 15-8 above the CPU mean: (10 + 20 + 60) / 3 = 30, and 3 * 256 + 30
    // is 0x31E. Packing the stored word a second time would make the second record differ.
    r.WriteGrossReport(RST_ActualVideoSendBRMid, 3);
    r.WriteGrossReport(RST_VideoPacketsRecv, 1);
    _NewGrossReportStruct first, second;
    r.GetGrossReport(&first);
    r.GetGrossReport(&second);
    EXPECT_EQ(first.ulActualVideoSendBRSamples, 0x0000031Eu);  // mean CPU 30 in bits 7-0
    EXPECT_TRUE(SameRecord(first, second));
}

TEST(GrossReportTest, NullDestinationStillCompletes) {
    CKezReport r;
    r.WriteGrossReport(RST_VideoPacketsRecv, 4);
    r.WriteGrossReport(RST_VideoErr, 2);
    // A null destination skips only the copy; the record inside the object is still brought up to
    // date and 1 is returned.
    EXPECT_EQ(r.GetGrossReport(nullptr), 1);
    EXPECT_EQ(r.m_oGrossReportStruct.ulVideoPacketsRecv, 4u);
    EXPECT_EQ(r.m_oGrossReportStruct.VideoErr, 2u);
}

TEST(QualitySnapshotTest, AudioCopy) {
    CKezReport r;
    // The writes follow the order of the words in the audio block, so word i must hold i + 1 and
    // two swapped fields would show.
    r.WriteGrossReport(RST_AudioSendLoss, 1);
    r.WriteGrossReport(RST_AudioExtra1, 2);
    r.WriteGrossReport(RST_AudioSendDelay, 3);
    r.WriteGrossReport(RST_AudioSendJitter, 4);
    r.WriteGrossReport(RST_AudioExtra2, 5);
    r.WriteGrossReport(RST_AudioBitRate, 6);
    r.WriteGrossReport(RST_AudioExtra3, 7);
    r.WriteGrossReport(RST_AudioFECState, 8);
    EXPECT_EQ(r.GetAudioQualityInfo(nullptr), kFail);
    _tag_KEZAudioQuality_ out;
    std::memset(&out, 0xCC, sizeof(out));
    EXPECT_EQ(r.GetAudioQualityInfo(&out), 0u);
    const KEZULONG* words = reinterpret_cast<const KEZULONG*>(&out);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(words[i], (KEZULONG)i + 1) << i;
}

TEST(QualitySnapshotTest, VideoCopy) {
    CKezReport r;
    // Listed in the order of the words in the video block. Each kind gets its index plus 100,
    // except index 11, which gets 4 both here and in the check below.
    const _ReportSoloType kinds[14] = {RST_VideoSendLoss,
                                       RST_VideoRecvLoss,
                                       RST_VideoTimeDelay,
                                       RST_InsideVideoSendBitRate,
                                       RST_InsideVideoRecvBitRate,
                                       RST_VideoSendFPS,
                                       RST_VideoRecvFPS,
                                       RST_VideoSendLevel,
                                       RST_VideoExtra1,
                                       RST_VideoWidth,
                                       RST_VideoHeight,
                                       RST_VideoExtraLevel,
                                       RST_VideoExtra2,
                                       RST_VideoExtra3};
    for (int i = 0; i < 14; ++i) r.WriteGrossReport(kinds[i], i == 11 ? 4 : (KEZULONG)i + 100);
    EXPECT_EQ(r.GetVideoQualityInfo(nullptr), kFail);
    _tag_KEZVideoQuality_ out;
    std::memset(&out, 0xCC, sizeof(out));
    EXPECT_EQ(r.GetVideoQualityInfo(&out), 0u);
    EXPECT_EQ(std::memcmp(&out, &r.m_oVideoQuality, sizeof(out)), 0);
    const KEZULONG* words = reinterpret_cast<const KEZULONG*>(&out);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(words[i], i == 11 ? 4u : (KEZULONG)i + 100) << i;
}

// The pair holds the flags to pass and whether the send-side values are expected to be cleared.
class InitQualityInfoTest : public testing::TestWithParam<std::pair<KEZULONG, bool>> {};

TEST_P(InitQualityInfoTest, ClearsSendSideOnlyWithBothBits) {
    CKezReport r;
    // Non-zero fills make every cleared field visible. The audio block gets its own pattern and
    // must stay untouched whatever the flags.
    std::memset(&r.m_oVideoQuality, 0x11, sizeof(r.m_oVideoQuality));
    std::memset(&r.m_oAudioQuality, 0x22, sizeof(r.m_oAudioQuality));
    CKezReport expected;
    CloneBytes(expected, r);
    if (GetParam().second) {
        expected.m_oVideoQuality.ulSendLoss = 0;
        expected.m_oVideoQuality.ulInsideSendBitRate = 0;
        expected.m_oVideoQuality.ulSendFPS = 0;
        expected.m_oVideoQuality.ulSendLevel = 0;
    }
    EXPECT_EQ(r.InitQualityInfo(GetParam().first), 0u);
    EXPECT_EQ(DiffBytes(expected, r), "");
}

// Bits 0x2 and 0x4 must both be set, and extra bits do no harm: 0xFF clears, 0x2 or 0x4 alone does
// not, and 0x9 contains neither.
INSTANTIATE_TEST_SUITE_P(Flags, InitQualityInfoTest,
                         testing::Values(std::make_pair(0x6u, true), std::make_pair(0xFFu, true),
                                         std::make_pair(0xFFFFFFFFu, true), std::make_pair(0x2u, false),
                                         std::make_pair(0x4u, false), std::make_pair(0x0u, false),
                                         std::make_pair(0x9u, false)));

}  // namespace
