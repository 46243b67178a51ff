// The final video calculation: percentage words, composite words, one-byte averages, the
// packet counters, and the histogram shares and averages.
#include "report.h"
#include "series_shares.h"

void CKezReport::CalculateFinalReportVideo() {
    _NewGrossReportStruct& g = m_oGrossReportStruct;
    const _NeedTempDataStruct& t = m_oNeedTempData;

    PackClassShares<kCpuUsageSeries>(g, t);
    if (t.ulV_CPUUsageSamples) {
        KEZULONG cpu = t.ulV_CPUUsageTotal / t.ulV_CPUUsageSamples;
        if (cpu > 100) cpu = 100;
        // The mean CPU use owns bits 7-0; the intake's bit-rate lanes above stay. Storing
        // (not adding) keeps repeated calculations from piling up into the lanes.
        g.ulActualVideoSendBRSamples = (g.ulActualVideoSendBRSamples & ~(KEZULONG)0xFF) | cpu;
    }
    PackClassShares<kIFramePacketsSeries>(g, t);
    PackClassShares<kSendLevelSeries>(g, t);
    PackClassShares<kSendFrameRateSeries>(g, t);
    PackClassShares<kInsideSendBitRateSeries>(g, t);
    if (t.ulV_InsideSendBitRateSamples) g.ulInsideVideoSendBRSamples = t.ulV_InsideSendBitRateSamples;
    PackClassShares<kActualSendBitRateSeries>(g, t);
    PackClassShares<kRecvFrameRateSeries>(g, t);
    if (t.ulV_RecvFPSSamples) g.ucFromFarCapabilityBW = (unsigned char)(t.ulV_RecvFPSTotal / t.ulV_RecvFPSSamples);
    PackClassShares<kInsideRecvBitRateSeries>(g, t);
    PackClassShares<kActualRecvBitRateSeries>(g, t);
    KEZULONG resends = t.ulV_ReSendYes + t.ulV_ReSendNo;
    if (resends) g.ucResendUsage = (unsigned char)PercentOf(t.ulV_ReSendYes, resends);
    // Eight classes in two words: classes 1-4 in the Detail word, 5-8 beside it.
    PackClassShares<kRecvLossSeries>(g, t);
    if (t.ulV_RecvLossSamples)
        g.ucVideoPktLossRateRecvAvg = (unsigned char)(t.ulV_RecvLossTotal / t.ulV_RecvLossSamples);
    PackClassShares<kSendLossSeries>(g, t);
    if (t.ulV_SendLossSamples)
        g.ucVideoPktLossRateSendAvg = (unsigned char)(t.ulV_SendLossTotal / t.ulV_SendLossSamples);
    PackClassShares<kRecvJitterSeries>(g, t);
    PackClassShares<kSendJitterSeries>(g, t);
    PackClassShares<kVideoDelaySeries>(g, t);
    PackClassShares<kLossLevelSeries>(g, t);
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

    PackBucketShares<kInsideSendBitRateHist>(g, t);
    PackBucketShares<kInsideRecvBitRateHist>(g, t);
    PackBucketShares<kActualSendBitRateHist>(g, t);
    PackBucketShares<kActualRecvBitRateHist>(g, t);
    PackBucketShares<kSendFrameRateHist>(g, t);
    PackBucketShares<kRecvFrameRateHist>(g, t);
    PackBucketShares<kSendLossHist>(g, t);
    PackBucketShares<kRecvLossHist>(g, t);
    PackBucketShares<kSendJitterHist>(g, t);
    PackBucketShares<kRecvJitterHist>(g, t);
    PackBucketShares<kFrameRate3Hist>(g, t);
}
