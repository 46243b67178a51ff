/*
 * Feeds samples to CKezReport::WriteGrossReport and checks which fields of the object move. The
 * row tests run one sample per table row and compare the whole object, byte by byte, with a copy
 * taken before the call and edited by hand, so a stray write shows as well as a missing one. The
 * class tests send values at both sides of each bound and look at the class counters. The
 * remaining tests cover what one sample cannot show: series of gap stamps, once-only fields,
 * re-arming by InitNeedTempData, and sums that carry or wrap. Each test builds its own report, so
 * no state passes between them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "report/report.h"
#include "report_test_util.h"

namespace {

using report_test::CloneBytes;
using report_test::DiffBytes;
using report_test::StdoutCapture;
using report_test::Tick;

typedef _NewGrossReportStruct G;
typedef _NeedTempDataStruct T;

// One intake row: a sample and every change it must make (applied to a byte copy of the
// object taken before the sample); nothing else may change.
struct RowCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
    // only letters, digits and underscores. Two rows may share a kind, as VideoReSendYes and
    // VideoReSendNo do.
    const char* name;
    _ReportSoloType kind;
    KEZULONG value;
    // Runs on the byte copy, which already holds the seeded state. A field that accumulates is
    // therefore written with ++, += or |=, and a field that is overwritten with a plain
    // assignment; the choice is part of what the row checks.
    std::function<void(CKezReport&)> expect;
};

// A histogram sample moves two things: the counter of one bucket, and the sum by the full value.
// The bucket index is given by hand in each row, so the rows do not repeat the library's bucket
// search.
void Hist(SampleHistogram& h, KEZULONG bucket, KEZULONG v) {
    ++h.ulCounters[bucket];
    h.ulSum += v;
}

// Many values are picked so that a cut shows: 0x1AB must be stored as 0xAB, and a display type of
// 0xFFFFFFFF as 0xFF. Rows with an empty function state that the sample leaves no trace beyond
// m_bWriteCalled. Kinds whose result depends on the tick counter, such as RST_CallStart and
// RST_VideoPacketsRecv, have no fixed answer and are tested separately below.
std::vector<RowCase> RowCases() {
    return {
        {"HardwareAbility", RST_HardwareAbility, 0x1AB,
         [](CKezReport& r) { r.m_oGrossReportStruct.ucHardwareAbility = 0xAB; }},
        {"AudioExtra1", RST_AudioExtra1, 7, [](CKezReport& r) { r.m_oAudioQuality.ulExtra1 = 7; }},
        {"AudioExtra2", RST_AudioExtra2, 8, [](CKezReport& r) { r.m_oAudioQuality.ulExtra2 = 8; }},
        {"AudioExtra3", RST_AudioExtra3, 9, [](CKezReport& r) { r.m_oAudioQuality.ulExtra3 = 9; }},
        {"ProcessCPUUsage", RST_ProcessCPUUsage, 0x132,
         [](CKezReport& r) { r.m_oGrossReportStruct.ucProcessCPUUsage = 0x32; }},
        {"CPUFreq", RST_CPUFreq, 25, [](CKezReport& r) { r.m_oGrossReportStruct.ucCPUFreq = 25; }},
        {"CPUBrandInfo", RST_CPUBrandInfo, 0x201, [](CKezReport& r) { r.m_oGrossReportStruct.ucCPUBrandInfo = 1; }},
        {"AudioChannelDetailInfo", RST_AudioChannelDetailInfo, 0xABCDEF01,
         [](CKezReport& r) { r.m_oGrossReportStruct.ulAudioChannelDetailInfo = 0xABCDEF01; }},
        {"AudioSendLoss", RST_AudioSendLoss, 12,
         [](CKezReport& r) {
             // 12 lies above 10 and not above 30, which is the third class of the bounds {3, 10,
             // 30} in ClassCases.
             ++r.m_oNeedTempData.ulA_SendLossSamples;
             ++r.m_oNeedTempData.ulA_SendLossNum3;
             r.m_oAudioQuality.ulSendLoss = 12;
         }},
        {"AudioSendJitter", RST_AudioSendJitter, 31,
         [](CKezReport& r) {
             // 31 is the first value past the bound 30, so it falls in class 2.
             ++r.m_oNeedTempData.ulA_SendJitterSamples;
             ++r.m_oNeedTempData.ulA_SendJitterNum2;
             r.m_oAudioQuality.ulSendJitter = 31;
         }},
        {"AudioSendDelay", RST_AudioSendDelay, 700,
         [](CKezReport& r) {
             // 700 is past the last bound, 600, so it falls in the open-ended class 4.
             ++r.m_oNeedTempData.ulA_SendDelaySamples;
             ++r.m_oNeedTempData.ulA_SendDelayNum4;
             r.m_oAudioQuality.ulSendDelay = 700;
         }},
        {"AudioFECState", RST_AudioFECState, 3,
         [](CKezReport& r) {
             // The on-count grows by the value itself, not by one per sample: a sample of 3 adds 3
             // while the sample count goes up by 1.
             ++r.m_oNeedTempData.ulA_AudioFECCountSamples;
             r.m_oNeedTempData.ulA_AudioFECOnCount += 3;
             r.m_oAudioQuality.ulFECOn = 3;
         }},
        {"AudioBitRate", RST_AudioBitRate, 48000,
         [](CKezReport& r) {
             ++r.m_oNeedTempData.ulA_AudioBRTotalSamples;
             r.m_oNeedTempData.ulA_AudioBRTotal += 48000;
             r.m_oAudioQuality.ulBitRate = 48000;
         }},
        {"AudioBytesRecv", RST_AudioBytesRecv, 160, [](CKezReport& r) { r.m_oNeedTempData.ulA_ByteRecv += 160; }},
        {"AudioBytesSend", RST_AudioBytesSend, 170, [](CKezReport& r) { r.m_oNeedTempData.ulA_ByteSend += 170; }},
        {"Reserved17", RST_Reserved17, 1, [](CKezReport&) {}},
        {"Reserved18", RST_Reserved18, 1, [](CKezReport&) {}},
        {"Reserved64", RST_Reserved64, 1, [](CKezReport&) {}},
        {"CPUUsage", RST_CPUUsage, 40,
         [](CKezReport& r) {
             // CPU usage has strict bounds, 15, 30 and 50: 40 is at least 30 and below 50, so
             // class 3. The total is kept next to the classes, and nothing goes to the quality
             // structures.
             ++r.m_oNeedTempData.ulV_CPUUsageSamples;
             r.m_oNeedTempData.ulV_CPUUsageTotal += 40;
             ++r.m_oNeedTempData.ulV_CPUUsageNum3;
         }},
        {"VideoSendFrameRateSamples", RST_VideoSendFrameRateSamples, 0xC000001E,
         [](CKezReport& r) { r.m_oGrossReportStruct.ulVideoSendFrameRateSamples = 0xC000001E; }},
        {"ActualVideoSendBRMid", RST_ActualVideoSendBRMid, 0x1FF,
         [](CKezReport& r) { r.m_oGrossReportStruct.ulActualVideoSendBRSamples += 0xFF00; }},
        {"ActualVideoSendBRHigh", RST_ActualVideoSendBRHigh, 0x10002,
         [](CKezReport& r) { r.m_oGrossReportStruct.ulActualVideoSendBRSamples += 0x20000; }},
        {"ActualVideoRecvBRSamples", RST_ActualVideoRecvBRSamples, 77,
         [](CKezReport& r) { r.m_oGrossReportStruct.ulActualVideoRecvBRSamples = 77; }},
        {"DisplayType", RST_DisplayType, 0xFFFFFFFF,
         [](CKezReport& r) { r.m_oGrossReportStruct.ulDisplayType = 0xFF; }},
        {"VideoWidth", RST_VideoWidth, 640,
         [](CKezReport& r) {
             // Width and height go to both the gross report and the video quality structure; a
             // change that updates one must update the other.
             r.m_oGrossReportStruct.ulWidth = 640;
             r.m_oVideoQuality.ulWidth = 640;
         }},
        {"VideoHeight", RST_VideoHeight, 480,
         [](CKezReport& r) {
             r.m_oGrossReportStruct.ulHeight = 480;
             r.m_oVideoQuality.ulHeight = 480;
         }},
        {"OwnVideoOkTime", RST_OwnVideoOkTime, 1234,
         [](CKezReport& r) { r.m_oGrossReportStruct.ulOwnVideoOkTime = 1234; }},
        {"MediaErrorCode", RST_MediaErrorCode, 5,
         [](CKezReport& r) {
             // The code is stored together with a flag that blocks later codes;
             // MediaErrorCodeOncePerObject shows how long that flag lasts.
             r.m_oGrossReportStruct.MediaErrorCode = 5;
             r.m_bMediaErrorSet = 1;
         }},
        {"VideoErr", RST_VideoErr, 0x101, [](CKezReport& r) { r.m_ulVideoErrBits |= 0x101; }},
        {"AudioErr", RST_AudioErr, 0x21, [](CKezReport& r) { r.m_ulAudioErrBits |= 0x21; }},
        {"IFramePktsTotal", RST_IFramePktsTotal, 4,
         [](CKezReport& r) {
             // 4 sits exactly on a bound of {2, 4, 6}. Bounds of this kind belong to the lower
             // class, so it counts in class 2 and not in class 3.
             ++r.m_oNeedTempData.ulV_IFramePktsTotalSamples;
             ++r.m_oNeedTempData.ulV_IFramePktsTotalNum2;
         }},
        {"VideoSendLevel", RST_VideoSendLevel, 6,
         [](CKezReport& r) {
             ++r.m_oNeedTempData.ulV_SendLevelSamples;
             ++r.m_oNeedTempData.ulV_SendLevelNum4;
             r.m_oVideoQuality.ulSendLevel = 6;
         }},
        {"VideoSendFPS", RST_VideoSendFPS, 25,
         [](CKezReport& r) {
             // Buckets and classes are separate scales: 25 goes to histogram bucket 2 but to class
             // 1, whose upper bound is 50. Changing one set of bounds does not move the other.
             Hist(r.m_oNeedTempData.oV_SendFPSHist, 2, 25);
             ++r.m_oNeedTempData.ulV_SendFPSSamples;
             ++r.m_oNeedTempData.ulV_SendFPSNum1;
             r.m_oVideoQuality.ulSendFPS = 25;
         }},
        {"InsideVideoSendBitRate", RST_InsideVideoSendBitRate, 450,
         [](CKezReport& r) {
             // 450 is above the last class bound, 300, hence class 4, while its histogram bucket
             // is 10.
             Hist(r.m_oNeedTempData.oV_InsideSendBitRateHist, 10, 450);
             ++r.m_oNeedTempData.ulV_InsideSendBitRateSamples;
             ++r.m_oNeedTempData.ulV_InsideSendBitRateNum4;
             r.m_oVideoQuality.ulInsideSendBitRate = 450;
         }},
        {"ActualVideoSendBitRate", RST_ActualVideoSendBitRate, 150,
         [](CKezReport& r) {
             // 150 falls in class 2, from 101 to 200. Unlike the inside bit rate above, the actual
             // bit rate is not copied to the video quality structure.
             Hist(r.m_oNeedTempData.oV_ActualSendBitRateHist, 5, 150);
             ++r.m_oNeedTempData.ulV_ActualSendBitRateSamples;
             ++r.m_oNeedTempData.ulV_ActualSendBitRateNum2;
         }},
        {"VideoRecvFPS", RST_VideoRecvFPS, 120,
         [](CKezReport& r) {
             // 120 falls in class 3, from 101 to 150. The receive rate also keeps a running total,
             // which the send rate does not.
             Hist(r.m_oNeedTempData.oV_RecvFPSHist, 7, 120);
             ++r.m_oNeedTempData.ulV_RecvFPSSamples;
             r.m_oNeedTempData.ulV_RecvFPSTotal += 120;
             ++r.m_oNeedTempData.ulV_RecvFPSNum3;
             r.m_oVideoQuality.ulRecvFPS = 120;
         }},
        {"InsideVideoRecvBitRate", RST_InsideVideoRecvBitRate, 300,
         [](CKezReport& r) {
             // 300 equals the last bound and so still counts in class 3; 301 would be the first
             // value of class 4.
             Hist(r.m_oNeedTempData.oV_InsideRecvBitRateHist, 8, 300);
             ++r.m_oNeedTempData.ulV_InsideRecvBitRateSamples;
             ++r.m_oNeedTempData.ulV_InsideRecvBitRateNum3;
             r.m_oVideoQuality.ulInsideRecvBitRate = 300;
         }},
        {"ActualVideoRecvBitRate", RST_ActualVideoRecvBitRate, 100,
         [](CKezReport& r) {
             // 100 equals the first bound and so stays in class 1, though its histogram bucket is
             // already 4.
             Hist(r.m_oNeedTempData.oV_ActualRecvBitRateHist, 4, 100);
             ++r.m_oNeedTempData.ulV_ActualRecvBitRateSamples;
             ++r.m_oNeedTempData.ulV_ActualRecvBitRateNum1;
         }},
        {"VideoReSendYes", RST_VideoReSend, 2, [](CKezReport& r) { ++r.m_oNeedTempData.ulV_ReSendYes; }},
        {"VideoReSendNo", RST_VideoReSend, 0, [](CKezReport& r) { ++r.m_oNeedTempData.ulV_ReSendNo; }},
        {"ToFarCapabilityBW", RST_ToFarCapabilityBW, 33,
         [](CKezReport& r) {
             // The far capability kinds keep only a sample count and a sum, with no classes or
             // histogram.
             ++r.m_oNeedTempData.ulV_ToFarCapabilityBWSamples;
             r.m_oNeedTempData.ulV_ToFarCapabilityBW += 33;
         }},
        {"FromFarCapabilityBW", RST_FromFarCapabilityBW, 44,
         [](CKezReport& r) {
             ++r.m_oNeedTempData.ulV_FromFarCapabilityBWSamples;
             r.m_oNeedTempData.ulV_FromFarCapabilityBW += 44;
         }},
        {"VideoRecvLoss", RST_VideoRecvLoss, 71,
         [](CKezReport& r) {
             // Receive loss is the one kind here with eight classes. 71 is the first value above
             // the seventh bound, 70, so it lands in class 8.
             Hist(r.m_oNeedTempData.oV_RecvLossHist, 7, 71);
             ++r.m_oNeedTempData.ulV_RecvLossSamples;
             r.m_oNeedTempData.ulV_RecvLossTotal += 71;
             ++r.m_oNeedTempData.ulV_RecvLossNum8;
             r.m_oVideoQuality.ulRecvLoss = 71;
         }},
        {"VideoSendLoss", RST_VideoSendLoss, 30,
         [](CKezReport& r) {
             // Send loss has only four classes, with 20 as the last bound, so 30 is already in
             // class 4; for receive loss the same value would be in class 4 of 8.
             Hist(r.m_oNeedTempData.oV_SendLossHist, 7, 30);
             ++r.m_oNeedTempData.ulV_SendLossSamples;
             r.m_oNeedTempData.ulV_SendLossTotal += 30;
             ++r.m_oNeedTempData.ulV_SendLossNum4;
             r.m_oVideoQuality.ulSendLoss = 30;
         }},
        {"VideoRecvJitter", RST_VideoRecvJitter, 50,
         [](CKezReport& r) {
             Hist(r.m_oNeedTempData.oV_RecvJitterHist, 3, 50);
             ++r.m_oNeedTempData.ulV_RecvJitterSamples;
             ++r.m_oNeedTempData.ulV_RecvJitterNum2;
         }},
        {"VideoSendJitter", RST_VideoSendJitter, 101,
         [](CKezReport& r) {
             // 101 is one past the last bound, 100, so class 4. Neither jitter kind leaves a copy
             // in the video quality structure.
             Hist(r.m_oNeedTempData.oV_SendJitterHist, 5, 101);
             ++r.m_oNeedTempData.ulV_SendJitterSamples;
             ++r.m_oNeedTempData.ulV_SendJitterNum4;
         }},
        {"VideoTimeDelay", RST_VideoTimeDelay, 401,
         [](CKezReport& r) {
             // 401 is one past the bound 400, so class 3. This kind has classes and a latest value
             // but no histogram.
             ++r.m_oNeedTempData.ulV_TimeDelaySamples;
             ++r.m_oNeedTempData.ulV_TimeDelayNum3;
             r.m_oVideoQuality.ulTimeDelay = 401;
         }},
        {"VoiceTimeRate", RST_VoiceTimeRate, 0x163,
         [](CKezReport& r) { r.m_oGrossReportStruct.ucVoiceTimeRate = 0x63; }},
        {"VideoPacketsSend", RST_VideoPacketsSend, 3, [](CKezReport& r) { r.m_oNeedTempData.ulV_PacketsSend += 3; }},
        {"VideoBytesRecv", RST_VideoBytesRecv, 1300, [](CKezReport& r) { r.m_oNeedTempData.ulV_ByteRecv += 1300; }},
        {"VideoBytesSend", RST_VideoBytesSend, 1400, [](CKezReport& r) { r.m_oNeedTempData.ulV_ByteSend += 1400; }},
        {"VideoMaxGapTime", RST_VideoMaxGapTime, 7000, [](CKezReport& r) { r.m_oNeedTempData.ulV_MaxGapTime = 7000; }},
        {"OpCapDisable", RST_OpCapDisable, 0, [](CKezReport& r) { r.m_oNeedTempData.ucV_OpCapIsDisable = 1; }},
        {"VideoExtra1", RST_VideoExtra1, 11, [](CKezReport& r) { r.m_oVideoQuality.ulExtra1 = 11; }},
        {"VideoGapStampFirst", RST_VideoGapStamp, 1000, [](CKezReport& r) { r.m_ulLastGapStamp = 1000; }},
        {"VideoLossLevel", RST_VideoLossLevel, 21,
         [](CKezReport& r) {
             ++r.m_oNeedTempData.ulV_LossLevelSamples;
             ++r.m_oNeedTempData.ulV_LossLevelNum4;
         }},
        {"VideoExtraLevel", RST_VideoExtraLevel, 5,
         [](CKezReport& r) {
             // 5 is accepted and stored in both structures; the next row sends 6, which must be
             // dropped without touching either.
             r.m_oGrossReportStruct.ucVideoExtraLevel = 5;
             r.m_oVideoQuality.ulExtraLevel = 5;
         }},
        {"VideoExtraLevelTooLarge", RST_VideoExtraLevel, 6, [](CKezReport&) {}},
        {"VideoFrameRate3", RST_VideoFrameRate3, 0,
         [](CKezReport& r) { Hist(r.m_oNeedTempData.oV_FrameRateHist3, 0, 0); }},
        {"VideoExtra2", RST_VideoExtra2, 12,
         [](CKezReport& r) {
             // Extras 2 and 3 are stored in both structures. Extra 1 goes to the quality structure
             // alone, and extras 4 and 5 to the gross report alone.
             r.m_oGrossReportStruct.ulVideoExtra2 = 12;
             r.m_oVideoQuality.ulExtra2 = 12;
         }},
        {"VideoExtra3", RST_VideoExtra3, 13,
         [](CKezReport& r) {
             r.m_oGrossReportStruct.ulVideoExtra3 = 13;
             r.m_oVideoQuality.ulExtra3 = 13;
         }},
        {"VideoExtra4", RST_VideoExtra4, 14, [](CKezReport& r) { r.m_oGrossReportStruct.ulVideoExtra4 = 14; }},
        {"VideoExtra5", RST_VideoExtra5, 15, [](CKezReport& r) { r.m_oGrossReportStruct.ulVideoExtra5 = 15; }},
    };
}

class IntakeRowTest : public testing::TestWithParam<RowCase> {};

// The copy must be taken after the seeding and before the sample: earlier it would miss the seeds,
// later it would already contain the change under test. The row's function and m_bWriteCalled then
// account for every byte that may differ.
TEST_P(IntakeRowTest, ChangesExactlyItsMembers) {
    const RowCase& c = GetParam();
    CKezReport report;
    // Some earlier state, so that sums and ORs are seen to add onto it.
    report.m_oGrossReportStruct.ulActualVideoSendBRSamples = 0x01000100;
    // With 0x10 already set, the VideoErr row must end at 0x10 | 0x101 = 0x111; a plain store
    // would leave 0x101. In the same way the seeded bit rate 0x01000100 must become 0x01010000
    // after the middle-lane row adds 0xFF00.
    report.m_ulVideoErrBits = 0x10;
    CKezReport expected;
    CloneBytes(expected, report);
    c.expect(expected);
    // Set by the call whatever the kind, so it is added here once and not in each row.
    expected.m_bWriteCalled = 1;

    // The capture has to exist before the call, since an accepted sample must also print nothing.
    StdoutCapture out;
    EXPECT_EQ(report.WriteGrossReport(c.kind, c.value), 1);
    EXPECT_EQ(out.Take(), "");
    EXPECT_EQ(DiffBytes(expected, report), "");
}

INSTANTIATE_TEST_SUITE_P(Rows, IntakeRowTest, testing::ValuesIn(RowCases()),
                         [](const testing::TestParamInfo<RowCase>& instance) {
                             // The kind's number would not do as a name, because some kinds appear
                             // in more than one row.
                             return std::string(instance.param.name);
                         });

// With intake switched off (a switch value other than 1, or the report time over) no kind
// changes anything but m_bWriteCalled.
class IntakeOffTest : public testing::TestWithParam<int> {};

// Parameter 0 switches intake off through SetReport(2), which shows that a nonzero switch value
// other than 1 also means off; parameter 1 sets the time-over flag. The call still returns 1: a
// known kind is not an error merely because its sample is ignored.
TEST_P(IntakeOffTest, NoKindHasAnEffect) {
    // Covers the full accepted range, 0 to 64, reserved kinds included.
    for (int kind = 0; kind <= 64; ++kind) {
        CKezReport report;
        if (GetParam() == 0)
            report.SetReport(2);
        else
            report.m_bReportTimeOver = 1;
        // Cloned after the switch is set, so that whatever SetReport changed is in both objects
        // and does not count as a difference.
        CKezReport expected;
        CloneBytes(expected, report);
        expected.m_bWriteCalled = 1;
        StdoutCapture out;
        EXPECT_EQ(report.WriteGrossReport((_ReportSoloType)kind, 0x12345), 1) << kind;
        EXPECT_EQ(out.Take(), "") << kind;
        EXPECT_EQ(DiffBytes(expected, report), "") << "kind " << kind;
    }
}

INSTANTIATE_TEST_SUITE_P(SwitchedOff, IntakeOffTest, testing::Values(0, 1));

// The result is the same with the switch at 1 and at 0, so the kind is checked before the switch
// can make the call return 1. The values -1 and 0x80000000 become negative as int; a signed test
// against 64 alone would let them through.
TEST(IntakeTest, KindAbove64IsRejectedWithMessage) {
    for (int use : {1, 0}) {
        for (long long kind : {65LL, 1000LL, -1LL, 0x80000000LL}) {
            CKezReport report;
            report.SetReport(use);
            CKezReport expected;
            CloneBytes(expected, report);
            // Even a rejected call marks the object as written to.
            expected.m_bWriteCalled = 1;
            StdoutCapture out;
            EXPECT_EQ(report.WriteGrossReport((_ReportSoloType)(int)kind, 1), 0);
            EXPECT_EQ(out.Take(), "Please send a ReportSoloType to WriteGrossReport!\n");
            EXPECT_EQ(DiffBytes(expected, report), "") << kind;
        }
    }
}

// Class bounds: the value, and the class (1-based) it must land in.
struct ClassCase {
    _ReportSoloType kind;
    KEZULONG value;
    // Counts from 1, so class n is the element n - 1 of the list that ClassCounters returns.
    int cls;
};

// The class counters of a kind, in order.
std::vector<KEZULONG*> ClassCounters(CKezReport& r, _ReportSoloType kind) {
    // The pointers returned below lead into r itself, so they are usable only as long as r lives,
    // and they show later samples without a new call.
    T& t = r.m_oNeedTempData;
    switch (kind) {
    case RST_AudioSendLoss: return {&t.ulA_SendLossNum1, &t.ulA_SendLossNum2, &t.ulA_SendLossNum3, &t.ulA_SendLossNum4};
    case RST_AudioSendJitter:
        return {&t.ulA_SendJitterNum1, &t.ulA_SendJitterNum2, &t.ulA_SendJitterNum3, &t.ulA_SendJitterNum4};
    case RST_AudioSendDelay:
        return {&t.ulA_SendDelayNum1, &t.ulA_SendDelayNum2, &t.ulA_SendDelayNum3, &t.ulA_SendDelayNum4};
    case RST_CPUUsage: return {&t.ulV_CPUUsageNum1, &t.ulV_CPUUsageNum2, &t.ulV_CPUUsageNum3, &t.ulV_CPUUsageNum4};
    case RST_IFramePktsTotal:
        return {&t.ulV_IFramePktsTotalNum1, &t.ulV_IFramePktsTotalNum2, &t.ulV_IFramePktsTotalNum3,
                &t.ulV_IFramePktsTotalNum4};
    case RST_VideoSendLevel:
        return {&t.ulV_SendLevelNum1, &t.ulV_SendLevelNum2, &t.ulV_SendLevelNum3, &t.ulV_SendLevelNum4};
    case RST_VideoSendFPS: return {&t.ulV_SendFPSNum1, &t.ulV_SendFPSNum2, &t.ulV_SendFPSNum3, &t.ulV_SendFPSNum4};
    case RST_InsideVideoSendBitRate:
        return {&t.ulV_InsideSendBitRateNum1, &t.ulV_InsideSendBitRateNum2, &t.ulV_InsideSendBitRateNum3,
                &t.ulV_InsideSendBitRateNum4};
    case RST_ActualVideoSendBitRate:
        return {&t.ulV_ActualSendBitRateNum1, &t.ulV_ActualSendBitRateNum2, &t.ulV_ActualSendBitRateNum3,
                &t.ulV_ActualSendBitRateNum4};
    case RST_VideoRecvFPS: return {&t.ulV_RecvFPSNum1, &t.ulV_RecvFPSNum2, &t.ulV_RecvFPSNum3, &t.ulV_RecvFPSNum4};
    case RST_InsideVideoRecvBitRate:
        return {&t.ulV_InsideRecvBitRateNum1, &t.ulV_InsideRecvBitRateNum2, &t.ulV_InsideRecvBitRateNum3,
                &t.ulV_InsideRecvBitRateNum4};
    case RST_ActualVideoRecvBitRate:
        return {&t.ulV_ActualRecvBitRateNum1, &t.ulV_ActualRecvBitRateNum2, &t.ulV_ActualRecvBitRateNum3,
                &t.ulV_ActualRecvBitRateNum4};
    case RST_VideoRecvLoss:
        // The eight receive loss classes; the order must follow the bounds, because a class is
        // identified by its position alone.
        return {&t.ulV_RecvLossNum1, &t.ulV_RecvLossNum2, &t.ulV_RecvLossNum3, &t.ulV_RecvLossNum4,
                &t.ulV_RecvLossNum5, &t.ulV_RecvLossNum6, &t.ulV_RecvLossNum7, &t.ulV_RecvLossNum8};
    case RST_VideoSendLoss: return {&t.ulV_SendLossNum1, &t.ulV_SendLossNum2, &t.ulV_SendLossNum3, &t.ulV_SendLossNum4};
    case RST_VideoRecvJitter:
        return {&t.ulV_RecvJitterNum1, &t.ulV_RecvJitterNum2, &t.ulV_RecvJitterNum3, &t.ulV_RecvJitterNum4};
    case RST_VideoSendJitter:
        return {&t.ulV_SendJitterNum1, &t.ulV_SendJitterNum2, &t.ulV_SendJitterNum3, &t.ulV_SendJitterNum4};
    case RST_VideoTimeDelay:
        return {&t.ulV_TimeDelayNum1, &t.ulV_TimeDelayNum2, &t.ulV_TimeDelayNum3, &t.ulV_TimeDelayNum4};
    case RST_VideoLossLevel:
        return {&t.ulV_LossLevelNum1, &t.ulV_LossLevelNum2, &t.ulV_LossLevelNum3, &t.ulV_LossLevelNum4};
    // An empty list means no counters are known for the kind. ValueLandsInItsClass asserts against
    // it, so a kind added to ClassCases but not here fails instead of passing with nothing
    // checked.
    default: return {};
    }
}

// Each class list at both sides of each of its bounds.
std::vector<ClassCase> ClassCases() {
    // A list with n bounds describes n + 1 classes, the last one open-ended.
    struct List {
        _ReportSoloType kind;
        std::vector<KEZULONG> lastOfClass;  // the largest value of each class but the last
        bool strict;                        // classes end below the bound instead of at it
    };
    // Only CPU usage is strict. For it 15 is the first value of class 2, whereas for send loss the
    // bound 3 is the last value of class 1.
    const List lists[] = {
        {RST_AudioSendLoss, {3, 10, 30}, false},
        {RST_AudioSendJitter, {30, 50, 100}, false},
        {RST_AudioSendDelay, {150, 400, 600}, false},
        {RST_CPUUsage, {15, 30, 50}, true},
        {RST_IFramePktsTotal, {2, 4, 6}, false},
        {RST_VideoSendLevel, {2, 3, 5}, false},
        {RST_VideoSendFPS, {50, 100, 150}, false},
        {RST_InsideVideoSendBitRate, {100, 200, 300}, false},
        {RST_ActualVideoSendBitRate, {100, 200, 300}, false},
        {RST_VideoRecvFPS, {50, 100, 150}, false},
        {RST_InsideVideoRecvBitRate, {100, 200, 300}, false},
        {RST_ActualVideoRecvBitRate, {100, 200, 300}, false},
        {RST_VideoRecvLoss, {3, 10, 20, 30, 40, 55, 70}, false},
        {RST_VideoSendLoss, {3, 10, 20}, false},
        {RST_VideoRecvJitter, {30, 50, 100}, false},
        {RST_VideoSendJitter, {30, 50, 100}, false},
        {RST_VideoTimeDelay, {150, 400, 600}, false},
        {RST_VideoLossLevel, {3, 10, 20}, false},
    };
    std::vector<ClassCase> cases;
    for (const List& l : lists) {
        // Zero must count in the first class rather than be skipped as no sample.
        cases.push_back({l.kind, 0, 1});
        for (size_t i = 0; i < l.lastOfClass.size(); ++i) {
            KEZULONG b = l.lastOfClass[i];
            // Strict bound b: b - 1 is the last of class i+1 and b the first of class i+2.
            cases.push_back({l.kind, l.strict ? b - 1 : b, (int)i + 1});
            // For the bounds {3, 10, 30} the loop gives 3 in class 1, 4 and 10 in class 2, 11 and
            // 30 in class 3, and 31 in class 4. For the strict bound 15 it gives 14 in class 1 and
            // 15 in class 2.
            cases.push_back({l.kind, l.strict ? b : b + 1, (int)i + 2});
        }
        // The largest value belongs to the last class; compared as a signed number it would be -1
        // and fall in the first.
        cases.push_back({l.kind, 0xFFFFFFFF, (int)l.lastOfClass.size() + 1});
    }
    return cases;
}

class IntakeClassTest : public testing::TestWithParam<ClassCase> {};

// Starts from a fresh report, so the counters begin at zero and one sample must leave exactly one
// of them at 1. All of the kind's counters are read, which also catches a value counted in two
// classes.
TEST_P(IntakeClassTest, ValueLandsInItsClass) {
    const ClassCase& c = GetParam();
    CKezReport report;
    report.WriteGrossReport(c.kind, c.value);
    std::vector<KEZULONG*> counters = ClassCounters(report, c.kind);
    ASSERT_FALSE(counters.empty());
    for (size_t i = 0; i < counters.size(); ++i)
        EXPECT_EQ(*counters[i], (int)i + 1 == c.cls ? 1u : 0u)
            << "kind " << c.kind << " value " << c.value << " class " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Bounds, IntakeClassTest, testing::ValuesIn(ClassCases()));

TEST(IntakeTest, CpuUsageTotal) {
    CKezReport report;
    // One value for each class at the strict bounds 15, 30 and 50: 14, 15, 49, 50. They add up to
    // 128.
    for (KEZULONG v : {14u, 15u, 49u, 50u}) report.WriteGrossReport(RST_CPUUsage, v);
    const T& t = report.m_oNeedTempData;
    EXPECT_EQ(t.ulV_CPUUsageTotal, 128u);
    EXPECT_EQ(t.ulV_CPUUsageSamples, 4u);
    EXPECT_EQ(t.ulV_CPUUsageNum1 + t.ulV_CPUUsageNum2 + t.ulV_CPUUsageNum3 + t.ulV_CPUUsageNum4, 4u);
}

TEST(IntakeTest, GapStampSeries) {
    CKezReport report;
    // The first stamp only starts the series, so six stamps give five gaps: 250, 650, 1100, -1000
    // and 58000. Each gap is measured from the stamp just before it, even after a step back.
    for (KEZULONG v : {1000u, 1250u, 1900u, 3000u, 2000u, 60000u}) report.WriteGrossReport(RST_VideoGapStamp, v);
    const T& t = report.m_oNeedTempData;
    EXPECT_EQ(t.ulV_GapNum1, 2u);  // 250 and the step back
    EXPECT_EQ(t.ulV_GapNum2, 1u);  // 650
    EXPECT_EQ(t.ulV_GapNum3, 1u);  // 1100
    EXPECT_EQ(t.ulV_GapNum4, 1u);  // 58000, capped at 500
    EXPECT_EQ(t.ulV_LongGapSamples, 2u);
    // Gaps of classes 3 and 4 add their length divided by 100, at most 500 each: 1100 adds 11, and
    // 58000 would add 580 but is capped, so 11 + 500 = 511. The 650 gap is below class 3 and adds
    // nothing.
    EXPECT_EQ(t.ulV_LongGapTotal, 511u);
    EXPECT_EQ(report.m_ulLastGapStamp, 60000u);
}

TEST(IntakeTest, GapStampBoundaries) {
    struct Step {
        KEZULONG from, to;
        // By the steps below, class 1 ends at a gap of 299, class 2 at 799 and class 3 at 1499;
        // steps back also count in class 1.
        int gapClass;      // 1 to 4
        KEZULONG longAdd;  // added to the long total
    };
    // The division drops the remainder: a gap of 1499 adds 14 and 1500 adds 15. At the cap, 50099
    // gives 500 by division and 50100 gives 501, cut to 500.
    const Step steps[] = {
        {1000, 1299, 1, 0},       {1000, 1300, 2, 0},  {1000, 1799, 2, 0},    {1000, 1800, 3, 8},
        {1000, 2499, 3, 14},      {1000, 2500, 4, 15}, {1000, 51099, 4, 500}, {1000, 51100, 4, 500},
        {1000, 999, 1, 0},        {1000, 901, 1, 0},  // -99 truncates toward zero: d = 0
        {1, 0x80000001u, 1, 0},                       // a difference of 2^31 is a step back
        {1, 0x80000000u, 4, 500},                     // 2^31 - 1 is the longest step forward
    };
    for (const Step& s : steps) {
        CKezReport report;
        report.WriteGrossReport(RST_VideoGapStamp, s.from);
        report.WriteGrossReport(RST_VideoGapStamp, s.to);
        const T& t = report.m_oNeedTempData;
        KEZULONG got[4] = {t.ulV_GapNum1, t.ulV_GapNum2, t.ulV_GapNum3, t.ulV_GapNum4};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], i + 1 == s.gapClass ? 1u : 0u) << s.from << "->" << s.to;
        EXPECT_EQ(t.ulV_LongGapTotal, s.longAdd) << s.from << "->" << s.to;
        // A gap long enough for class 3 adds at least 8, so a nonzero addition and a counted long
        // sample go together.
        EXPECT_EQ(t.ulV_LongGapSamples, s.longAdd ? 1u : 0u) << s.from << "->" << s.to;
    }
}

// A last stamp of 0 doubles as the mark that no series is running, so a stamp of 0 can end a
// series but cannot start one.
TEST(IntakeTest, GapStampZeroRestartsTheSeries) {
    CKezReport report;
    report.WriteGrossReport(RST_VideoGapStamp, 0);
    EXPECT_EQ(report.m_ulLastGapStamp, 0u);
    report.WriteGrossReport(RST_VideoGapStamp, 5000);  // starts the series
    EXPECT_EQ(report.m_ulLastGapStamp, 5000u);
    report.WriteGrossReport(RST_VideoGapStamp, 0);  // a step back, then the series is unstarted
    // Starts a new series and is not measured as a gap of 9000 from the zero before it; the only
    // gap counted is the step back from 5000 to 0.
    report.WriteGrossReport(RST_VideoGapStamp, 9000);
    const T& t = report.m_oNeedTempData;
    EXPECT_EQ(t.ulV_GapNum1, 1u);
    EXPECT_EQ(t.ulV_GapNum1 + t.ulV_GapNum2 + t.ulV_GapNum3 + t.ulV_GapNum4, 1u);
    EXPECT_EQ(report.m_ulLastGapStamp, 9000u);
}

// The value 5 is a marker that shows whether the call wrote the start time. The first call
// replaces it, the second leaves it because the start flag is set, and after InitNeedTempData the
// time is written again. The exact tick cannot be known, so it is bracketed by two readings.
TEST(IntakeTest, CallStartOncePerPeriod) {
    CKezReport report;
    report.m_oNeedTempData.ulC_StartTime = 5;
    KEZULONG before = Tick();
    report.WriteGrossReport(RST_CallStart, 0);
    KEZULONG after = Tick();
    const T& t = report.m_oNeedTempData;
    EXPECT_GE(t.ulC_StartTime, before);
    EXPECT_LE(t.ulC_StartTime, after);
    EXPECT_EQ(t.ulC_StartFlag, 1u);
    report.m_oNeedTempData.ulC_StartTime = 5;
    report.WriteGrossReport(RST_CallStart, 0);
    EXPECT_EQ(t.ulC_StartTime, 5u);
    report.InitNeedTempData();
    report.m_oNeedTempData.ulC_StartTime = 5;
    report.WriteGrossReport(RST_CallStart, 0);
    EXPECT_GE(t.ulC_StartTime, before);
}

// The once-only milestones: measured from ulC_StartTime, taken once per period.
TEST(IntakeTest, MilestonesMeasuredOnce) {
    CKezReport report;
    const T& t = report.m_oNeedTempData;
    const G& g = report.m_oGrossReportStruct;
    // Puts the call start 1500 ticks in the past, so the measured times are clearly above zero and
    // cannot be mistaken for fields never written.
    KEZULONG base = Tick() - 1500;
    report.m_oNeedTempData.ulC_StartTime = base;
    KEZULONG before = Tick();
    // The value 99 is ignored for these two kinds: what is stored is the time since the call
    // start.
    report.WriteGrossReport(RST_AudioConnect, 99);
    report.WriteGrossReport(RST_OpVideoOk, 99);
    // One sample does two jobs: it adds 7 to the packet sum, and as the first packet of the period
    // it records the time since the call start.
    report.WriteGrossReport(RST_VideoPacketsRecv, 7);
    KEZULONG after = Tick();
    for (KEZULONG measured : {g.ulAudioConnectTime, g.ulOpVideoOkTime, g.ulOpPktOkTime}) {
        EXPECT_GE(measured, before - base);
        EXPECT_LE(measured, after - base);
    }
    EXPECT_GE(t.ulA_StartTime, before);
    EXPECT_LE(t.ulA_StartTime, after);
    // The receive byte rate is timed from the same tick as the audio start, so its first interval
    // has no offset.
    EXPECT_EQ(t.ulA_LastByteRateTimeRecv, t.ulA_StartTime);
    EXPECT_GE(t.ulV_StartTime, before);
    EXPECT_EQ(t.ulA_StartFlag, 1u);
    EXPECT_EQ(t.ulV_StartFlag, 1u);
    EXPECT_EQ(t.ucV_OpPktOkFlag, 1u);
    EXPECT_EQ(t.ulV_PacketsRecv, 7u);

    // Again: nothing but the packet sum moves.
    CKezReport expected;
    CloneBytes(expected, report);
    // Moves the call start in both objects. If a milestone were measured again, it would come out
    // far from the stored value and show up in the comparison.
    report.m_oNeedTempData.ulC_StartTime = 1;
    expected.m_oNeedTempData.ulC_StartTime = 1;
    expected.m_oNeedTempData.ulV_PacketsRecv += 3;
    report.WriteGrossReport(RST_AudioConnect, 0);
    report.WriteGrossReport(RST_OpVideoOk, 0);
    report.WriteGrossReport(RST_VideoPacketsRecv, 3);
    EXPECT_EQ(DiffBytes(expected, report), "");

    // A new period re-arms them.
    report.InitNeedTempData();
    report.m_oNeedTempData.ulC_StartTime = base;
    // InitNeedTempData cleared the first-packet flag, so this packet takes the measurement again
    // and sets the flag back to 1.
    report.WriteGrossReport(RST_VideoPacketsRecv, 1);
    EXPECT_GE(g.ulOpPktOkTime, before - base);
    EXPECT_EQ(t.ucV_OpPktOkFlag, 1u);
}

// The first code wins: 7 does not replace 5. The two Init calls clear the stored code but not the
// flag that blocks further ones, so 9 is dropped as well and the field stays 0 for the rest of the
// object's life.
TEST(IntakeTest, MediaErrorCodeOncePerObject) {
    CKezReport report;
    report.WriteGrossReport(RST_MediaErrorCode, 5);
    report.WriteGrossReport(RST_MediaErrorCode, 7);
    EXPECT_EQ(report.m_oGrossReportStruct.MediaErrorCode, 5u);
    report.InitGrossReport();
    report.InitNeedTempData();
    report.WriteGrossReport(RST_MediaErrorCode, 9);
    EXPECT_EQ(report.m_oGrossReportStruct.MediaErrorCode, 0u);
}

// The bits are kept outside the two structures that the Init calls reset, so 0x100 from before
// them and 0x02 from after them combine to 0x102.
TEST(IntakeTest, ErrorBitsAccumulate) {
    CKezReport report;
    report.WriteGrossReport(RST_AudioErr, 0x01);
    report.WriteGrossReport(RST_AudioErr, 0x20);
    report.WriteGrossReport(RST_VideoErr, 0x100);
    report.InitGrossReport();
    report.InitNeedTempData();
    report.WriteGrossReport(RST_VideoErr, 0x02);
    EXPECT_EQ(report.m_ulAudioErrBits, 0x21u);
    EXPECT_EQ(report.m_ulVideoErrBits, 0x102u);
}

// Two lanes share one 32-bit field. The middle kind adds the low byte of its value shifted left by
// 8, the high kind the low 16 bits shifted left by 16. They are added, not masked in, so an
// overflow of the middle lane spills into the high one.
TEST(IntakeTest, BitRateLanesAddAndWrap) {
    CKezReport report;
    G& g = report.m_oGrossReportStruct;
    // Only 0xFF of 0x1FF is used, giving 0xFF00; the next sample adds 0x100 and brings the field
    // to 0x10000.
    report.WriteGrossReport(RST_ActualVideoSendBRMid, 0x1FF);
    EXPECT_EQ(g.ulActualVideoSendBRSamples, 0xFF00u);
    report.WriteGrossReport(RST_ActualVideoSendBRMid, 0x01);  // carries into the high lane
    EXPECT_EQ(g.ulActualVideoSendBRSamples, 0x10000u);
    report.WriteGrossReport(RST_ActualVideoSendBRHigh, 0x10002);
    EXPECT_EQ(g.ulActualVideoSendBRSamples, 0x30000u);
    // Adds 0xFFFF0000 to 0x30000; the sum passes 32 bits and leaves 0x20000, so the high lane in
    // effect went down by one.
    report.WriteGrossReport(RST_ActualVideoSendBRHigh, 0xFFFF);
    EXPECT_EQ(g.ulActualVideoSendBRSamples, 0x20000u);
}

// Byte sums are not held at the maximum: 0xFFFFFFF0 + 0x20 passes 32 bits and leaves 0x10.
TEST(IntakeTest, SumsWrap) {
    CKezReport report;
    report.WriteGrossReport(RST_AudioBytesRecv, 0xFFFFFFF0);
    report.WriteGrossReport(RST_AudioBytesRecv, 0x20);
    EXPECT_EQ(report.m_oNeedTempData.ulA_ByteRecv, 0x10u);
}

}  // namespace
