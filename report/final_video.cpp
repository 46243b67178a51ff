// The final video calculation: percentage words, composite words, one-byte averages, the
// packet counters, and the histogram shares and averages.
#include "percentage_word.h"
#include "report.h"

void CKezReport::CalculateFinalReportVideo() {
    _NewGrossReportStruct& g = m_oGrossReportStruct;
    const _NeedTempDataStruct& t = m_oNeedTempData;

    if (t.ulV_CPUUsageSamples) {
        g.ulCPUUsageDetail = PercentageWord(t.ulV_CPUUsageNum1, t.ulV_CPUUsageNum2, t.ulV_CPUUsageNum3,
                                            t.ulV_CPUUsageNum4, t.ulV_CPUUsageSamples);
        KEZULONG cpu = t.ulV_CPUUsageTotal / t.ulV_CPUUsageSamples;
        if (cpu > 100) cpu = 100;
        // The mean CPU use owns bits 7-0; the intake's bit-rate lanes above stay. Storing
        // (not adding) keeps repeated calculations from piling up into the lanes.
        g.ulActualVideoSendBRSamples = (g.ulActualVideoSendBRSamples & ~(KEZULONG)0xFF) | cpu;
    }
    if (t.ulV_IFramePktsTotalSamples)
        g.ulIFramePktsTotalDetail =
            PercentageWord(t.ulV_IFramePktsTotalNum1, t.ulV_IFramePktsTotalNum2, t.ulV_IFramePktsTotalNum3,
                           t.ulV_IFramePktsTotalNum4, t.ulV_IFramePktsTotalSamples);
    if (t.ulV_SendLevelSamples)
        g.ulVideoSendLevelDetail = PercentageWord(t.ulV_SendLevelNum1, t.ulV_SendLevelNum2, t.ulV_SendLevelNum3,
                                                  t.ulV_SendLevelNum4, t.ulV_SendLevelSamples);
    if (t.ulV_SendFPSSamples)
        g.ulVideoSendFrameRateDetail = PercentageWord(t.ulV_SendFPSNum1, t.ulV_SendFPSNum2, t.ulV_SendFPSNum3,
                                                      t.ulV_SendFPSNum4, t.ulV_SendFPSSamples);
    if (t.ulV_InsideSendBitRateSamples) {
        g.ulInsideVideoSendBRSamples = t.ulV_InsideSendBitRateSamples;
        g.ulInsideVideoSendBRDetail =
            PercentageWord(t.ulV_InsideSendBitRateNum1, t.ulV_InsideSendBitRateNum2, t.ulV_InsideSendBitRateNum3,
                           t.ulV_InsideSendBitRateNum4, t.ulV_InsideSendBitRateSamples);
    }
    if (t.ulV_ActualSendBitRateSamples)
        g.ulActualVideoSendBRDetail =
            PercentageWord(t.ulV_ActualSendBitRateNum1, t.ulV_ActualSendBitRateNum2, t.ulV_ActualSendBitRateNum3,
                           t.ulV_ActualSendBitRateNum4, t.ulV_ActualSendBitRateSamples);
    if (t.ulV_RecvFPSSamples) {
        g.ulVideoRecvFrameRateDetail = PercentageWord(t.ulV_RecvFPSNum1, t.ulV_RecvFPSNum2, t.ulV_RecvFPSNum3,
                                                      t.ulV_RecvFPSNum4, t.ulV_RecvFPSSamples);
        g.ucFromFarCapabilityBW = (unsigned char)(t.ulV_RecvFPSTotal / t.ulV_RecvFPSSamples);
    }
    if (t.ulV_InsideRecvBitRateSamples)
        g.ulInsideVideoRecvBRDetail =
            PercentageWord(t.ulV_InsideRecvBitRateNum1, t.ulV_InsideRecvBitRateNum2, t.ulV_InsideRecvBitRateNum3,
                           t.ulV_InsideRecvBitRateNum4, t.ulV_InsideRecvBitRateSamples);
    if (t.ulV_ActualRecvBitRateSamples)
        g.ulActualVideoRecvBRDetail =
            PercentageWord(t.ulV_ActualRecvBitRateNum1, t.ulV_ActualRecvBitRateNum2, t.ulV_ActualRecvBitRateNum3,
                           t.ulV_ActualRecvBitRateNum4, t.ulV_ActualRecvBitRateSamples);
    KEZULONG resends = t.ulV_ReSendYes + t.ulV_ReSendNo;
    if (resends) g.ucResendUsage = (unsigned char)PercentOf(t.ulV_ReSendYes, resends);
    if (t.ulV_RecvLossSamples) {
        // Eight classes in two words: classes 1-4 in the Detail word, 5-8 beside it.
        g.ulVideoPktLossRateRecvDetail = PercentageWord(t.ulV_RecvLossNum1, t.ulV_RecvLossNum2, t.ulV_RecvLossNum3,
                                                        t.ulV_RecvLossNum4, t.ulV_RecvLossSamples);
        g.ulVideoSendLevelSamples = PercentageWord(t.ulV_RecvLossNum5, t.ulV_RecvLossNum6, t.ulV_RecvLossNum7,
                                                   t.ulV_RecvLossNum8, t.ulV_RecvLossSamples);
        g.ucVideoPktLossRateRecvAvg = (unsigned char)(t.ulV_RecvLossTotal / t.ulV_RecvLossSamples);
    }
    if (t.ulV_SendLossSamples) {
        g.ulVideoPktLossRateSendDetail = PercentageWord(t.ulV_SendLossNum1, t.ulV_SendLossNum2, t.ulV_SendLossNum3,
                                                        t.ulV_SendLossNum4, t.ulV_SendLossSamples);
        g.ucVideoPktLossRateSendAvg = (unsigned char)(t.ulV_SendLossTotal / t.ulV_SendLossSamples);
    }
    if (t.ulV_RecvJitterSamples)
        g.ulVideoJitterRecvDetail = PercentageWord(t.ulV_RecvJitterNum1, t.ulV_RecvJitterNum2, t.ulV_RecvJitterNum3,
                                                   t.ulV_RecvJitterNum4, t.ulV_RecvJitterSamples);
    if (t.ulV_SendJitterSamples)
        g.ulVideoJitterSendDetail = PercentageWord(t.ulV_SendJitterNum1, t.ulV_SendJitterNum2, t.ulV_SendJitterNum3,
                                                   t.ulV_SendJitterNum4, t.ulV_SendJitterSamples);
    if (t.ulV_TimeDelaySamples)
        g.ulVideoTimeDelay = PercentageWord(t.ulV_TimeDelayNum1, t.ulV_TimeDelayNum2, t.ulV_TimeDelayNum3,
                                            t.ulV_TimeDelayNum4, t.ulV_TimeDelaySamples);
    if (t.ulV_LossLevelSamples)
        g.ulInsideVideoRecvBRSamples = PercentageWord(t.ulV_LossLevelNum1, t.ulV_LossLevelNum2, t.ulV_LossLevelNum3,
                                                      t.ulV_LossLevelNum4, t.ulV_LossLevelSamples);
    if (t.ulV_LongGapSamples) {
        // All intervals: the long ones plus the two short classes. The sum can only wrap to 0
        // after 2^32 intervals; then the word keeps its value instead of dividing by zero.
        KEZULONG intervals = t.ulV_LongGapSamples + t.ulV_GapNum1 + t.ulV_GapNum2;
        if (intervals)
            g.ulVideoRecvFrameRateSamples =
                PercentageWord(t.ulV_GapNum1, t.ulV_GapNum2, t.ulV_GapNum3, t.ulV_GapNum4, intervals);
        g.ucToFarCapabilityBW = (unsigned char)((t.ulV_LongGapTotal / t.ulV_LongGapSamples) >> 1);
    }
    g.ulVideoPacketsRecv = t.ulV_PacketsRecv;
    g.ulVideoPacketsSend = t.ulV_PacketsSend;

    const unsigned char kScale = 255;
    t.oV_InsideSendBitRateHist.PackShares(g.ulInsideVideoSendBRHist, 4, kScale, 0);
    t.oV_InsideRecvBitRateHist.PackShares(g.ulInsideVideoRecvBRHist, 4, kScale, 0);
    t.oV_ActualSendBitRateHist.PackShares(g.ulActualVideoSendBRHist, 4, kScale, 0);
    t.oV_ActualRecvBitRateHist.PackShares(g.ulActualVideoRecvBRHist, 4, kScale, 0);
    g.ulInsideVideoSendBRAvg = t.oV_InsideSendBitRateHist.Average();
    g.ulInsideVideoRecvBRAvg = t.oV_InsideRecvBitRateHist.Average();
    g.ulActualVideoSendBRAvg = t.oV_ActualSendBitRateHist.Average();
    g.ulActualVideoRecvBRAvg = t.oV_ActualRecvBitRateHist.Average();
    t.oV_SendFPSHist.PackShares(g.ulVideoSendFrameRateHist, 3, kScale, 0);
    t.oV_RecvFPSHist.PackShares(g.ulVideoRecvFrameRateHist, 3, kScale, 0);
    t.oV_SendLossHist.PackShares(g.ulVideoPktLossRateSendHist, 2, kScale, 0);
    t.oV_RecvLossHist.PackShares(g.ulVideoPktLossRateRecvHist, 2, kScale, 0);
    t.oV_SendJitterHist.PackShares(g.ulVideoJitterSendHist, 2, kScale, 0);
    t.oV_RecvJitterHist.PackShares(g.ulVideoJitterRecvHist, 2, kScale, 0);
    t.oV_FrameRateHist3.PackShares(g.ulVideoFrameRateHist3, 3, kScale, 0);
}
