// The sample intake: one sample of one kind, constant time, no allocation, no lock.
#include <stdint.h>

#include "../platform/crt.h"
#include "../platform/os_wrappers.h"
#include "histogram_add.h"
#include "report.h"

namespace {

// Counts v in the first class whose inclusive upper bound (b1 < b2 < b3) holds it, else in
// the last. The class index is computed, not branched to: samples vary from one to the next.
inline void CountClass(KEZULONG v, KEZULONG b1, KEZULONG b2, KEZULONG b3, KEZULONG& n1, KEZULONG& n2,
                       KEZULONG& n3, KEZULONG& n4) {
    KEZULONG* counters[4] = {&n1, &n2, &n3, &n4};
    ++*counters[(v > b1) + (v > b2) + (v > b3)];
}

// The interval between two gap stamps, in units of 100, sorted into four classes; the long
// ones (8 and more, capped at 500) are also summed.
inline void CountGap(_NeedTempDataStruct& t, KEZULONG previous, KEZULONG v) {
    int32_t d = (int32_t)(v - previous) / 100;
    if (d < 3) {  // a step backwards too
        ++t.ulV_GapNum1;
        return;
    }
    if (d < 8) {
        ++t.ulV_GapNum2;
        return;
    }
    if (d > 500) d = 500;
    ++t.ulV_LongGapSamples;
    t.ulV_LongGapTotal += (KEZULONG)d;
    if (d < 15)
        ++t.ulV_GapNum3;
    else
        ++t.ulV_GapNum4;
}

}  // namespace

int CKezReport::WriteGrossReport(_ReportSoloType kind, KEZULONG v) {
    m_bWriteCalled = 1;
    if ((uint32_t)kind > RST_Reserved64) {
        KezPrintf("Please send a ReportSoloType to WriteGrossReport!\n");
        return 0;
    }
    if (m_bUseReport != 1 || m_bReportTimeOver) return 1;

    _NewGrossReportStruct& g = m_oGrossReportStruct;
    _NeedTempDataStruct& t = m_oNeedTempData;
    switch (kind) {
    case RST_CallStart:
        if (!t.ulC_StartFlag) {
            t.ulC_StartFlag = 1;
            t.ulC_StartTime = OsGetTickCount();
        }
        break;
    case RST_HardwareAbility: g.ucHardwareAbility = (unsigned char)v; break;
    case RST_AudioExtra1: m_oAudioQuality.ulExtra1 = v; break;
    case RST_AudioExtra2: m_oAudioQuality.ulExtra2 = v; break;
    case RST_AudioExtra3: m_oAudioQuality.ulExtra3 = v; break;
    case RST_ProcessCPUUsage: g.ucProcessCPUUsage = (unsigned char)v; break;
    case RST_CPUFreq: g.ucCPUFreq = (unsigned char)v; break;
    case RST_CPUBrandInfo: g.ucCPUBrandInfo = (unsigned char)v; break;
    case RST_AudioConnect:
        if (!t.ulA_StartFlag) {
            t.ulA_StartFlag = 1;
            KEZULONG now = OsGetTickCount();
            t.ulA_StartTime = now;
            t.ulA_LastByteRateTimeRecv = now;
            g.ulAudioConnectTime = now - t.ulC_StartTime;
        }
        break;
    case RST_AudioChannelDetailInfo: g.ulAudioChannelDetailInfo = v; break;
    case RST_AudioSendLoss:
        ++t.ulA_SendLossSamples;
        CountClass(v, 3, 10, 30, t.ulA_SendLossNum1, t.ulA_SendLossNum2, t.ulA_SendLossNum3, t.ulA_SendLossNum4);
        m_oAudioQuality.ulSendLoss = v;
        break;
    case RST_AudioSendJitter:
        ++t.ulA_SendJitterSamples;
        CountClass(v, 30, 50, 100, t.ulA_SendJitterNum1, t.ulA_SendJitterNum2, t.ulA_SendJitterNum3,
                   t.ulA_SendJitterNum4);
        m_oAudioQuality.ulSendJitter = v;
        break;
    case RST_AudioSendDelay:
        ++t.ulA_SendDelaySamples;
        CountClass(v, 150, 400, 600, t.ulA_SendDelayNum1, t.ulA_SendDelayNum2, t.ulA_SendDelayNum3,
                   t.ulA_SendDelayNum4);
        m_oAudioQuality.ulSendDelay = v;
        break;
    case RST_AudioFECState:
        ++t.ulA_AudioFECCountSamples;
        t.ulA_AudioFECOnCount += v;
        m_oAudioQuality.ulFECOn = v;
        break;
    case RST_AudioBitRate:
        ++t.ulA_AudioBRTotalSamples;
        t.ulA_AudioBRTotal += v;
        m_oAudioQuality.ulBitRate = v;
        break;
    case RST_AudioBytesRecv: t.ulA_ByteRecv += v; break;
    case RST_AudioBytesSend: t.ulA_ByteSend += v; break;
    case RST_Reserved17:
    case RST_Reserved18: break;
    case RST_CPUUsage:
        ++t.ulV_CPUUsageSamples;
        t.ulV_CPUUsageTotal += v;
        // The CPU classes end below their bounds: 15 goes to the second.
        CountClass(v, 14, 29, 49, t.ulV_CPUUsageNum1, t.ulV_CPUUsageNum2, t.ulV_CPUUsageNum3, t.ulV_CPUUsageNum4);
        break;
    case RST_VideoSendFrameRateSamples: g.ulVideoSendFrameRateSamples = v; break;
    case RST_ActualVideoSendBRMid: g.ulActualVideoSendBRSamples += (v & 0xFF) << 8; break;
    case RST_ActualVideoSendBRHigh: g.ulActualVideoSendBRSamples += v << 16; break;
    case RST_ActualVideoRecvBRSamples: g.ulActualVideoRecvBRSamples = v; break;
    case RST_DisplayType: g.ulDisplayType = (unsigned char)v; break;
    case RST_VideoWidth:
        g.ulWidth = v;
        m_oVideoQuality.ulWidth = v;
        break;
    case RST_VideoHeight:
        g.ulHeight = v;
        m_oVideoQuality.ulHeight = v;
        break;
    case RST_OpVideoOk:
        if (!t.ulV_StartFlag) {
            t.ulV_StartFlag = 1;
            KEZULONG now = OsGetTickCount();
            t.ulV_StartTime = now;
            g.ulOpVideoOkTime = now - t.ulC_StartTime;
        }
        break;
    case RST_OwnVideoOkTime: g.ulOwnVideoOkTime = v; break;
    case RST_MediaErrorCode:
        if (!m_bMediaErrorSet) {
            m_bMediaErrorSet = 1;
            g.MediaErrorCode = v;
        }
        break;
    case RST_VideoErr: m_ulVideoErrBits |= v; break;
    case RST_AudioErr: m_ulAudioErrBits |= v; break;
    case RST_IFramePktsTotal:
        ++t.ulV_IFramePktsTotalSamples;
        CountClass(v, 2, 4, 6, t.ulV_IFramePktsTotalNum1, t.ulV_IFramePktsTotalNum2, t.ulV_IFramePktsTotalNum3,
                   t.ulV_IFramePktsTotalNum4);
        break;
    case RST_VideoSendLevel:
        ++t.ulV_SendLevelSamples;
        CountClass(v, 2, 3, 5, t.ulV_SendLevelNum1, t.ulV_SendLevelNum2, t.ulV_SendLevelNum3, t.ulV_SendLevelNum4);
        m_oVideoQuality.ulSendLevel = v;
        break;
    case RST_VideoSendFPS:
        HistogramAdd(t.oV_SendFPSHist, v);
        ++t.ulV_SendFPSSamples;
        CountClass(v, 50, 100, 150, t.ulV_SendFPSNum1, t.ulV_SendFPSNum2, t.ulV_SendFPSNum3, t.ulV_SendFPSNum4);
        m_oVideoQuality.ulSendFPS = v;
        break;
    case RST_InsideVideoSendBitRate:
        HistogramAdd(t.oV_InsideSendBitRateHist, v);
        ++t.ulV_InsideSendBitRateSamples;
        CountClass(v, 100, 200, 300, t.ulV_InsideSendBitRateNum1, t.ulV_InsideSendBitRateNum2,
                   t.ulV_InsideSendBitRateNum3, t.ulV_InsideSendBitRateNum4);
        m_oVideoQuality.ulInsideSendBitRate = v;
        break;
    case RST_ActualVideoSendBitRate:
        HistogramAdd(t.oV_ActualSendBitRateHist, v);
        ++t.ulV_ActualSendBitRateSamples;
        CountClass(v, 100, 200, 300, t.ulV_ActualSendBitRateNum1, t.ulV_ActualSendBitRateNum2,
                   t.ulV_ActualSendBitRateNum3, t.ulV_ActualSendBitRateNum4);
        break;
    case RST_VideoRecvFPS:
        HistogramAdd(t.oV_RecvFPSHist, v);
        ++t.ulV_RecvFPSSamples;
        t.ulV_RecvFPSTotal += v;
        CountClass(v, 50, 100, 150, t.ulV_RecvFPSNum1, t.ulV_RecvFPSNum2, t.ulV_RecvFPSNum3, t.ulV_RecvFPSNum4);
        m_oVideoQuality.ulRecvFPS = v;
        break;
    case RST_InsideVideoRecvBitRate:
        HistogramAdd(t.oV_InsideRecvBitRateHist, v);
        ++t.ulV_InsideRecvBitRateSamples;
        CountClass(v, 100, 200, 300, t.ulV_InsideRecvBitRateNum1, t.ulV_InsideRecvBitRateNum2,
                   t.ulV_InsideRecvBitRateNum3, t.ulV_InsideRecvBitRateNum4);
        m_oVideoQuality.ulInsideRecvBitRate = v;
        break;
    case RST_ActualVideoRecvBitRate:
        HistogramAdd(t.oV_ActualRecvBitRateHist, v);
        ++t.ulV_ActualRecvBitRateSamples;
        CountClass(v, 100, 200, 300, t.ulV_ActualRecvBitRateNum1, t.ulV_ActualRecvBitRateNum2,
                   t.ulV_ActualRecvBitRateNum3, t.ulV_ActualRecvBitRateNum4);
        break;
    case RST_VideoReSend:
        if (v)
            ++t.ulV_ReSendYes;
        else
            ++t.ulV_ReSendNo;
        break;
    case RST_ToFarCapabilityBW:
        ++t.ulV_ToFarCapabilityBWSamples;
        t.ulV_ToFarCapabilityBW += v;
        break;
    case RST_FromFarCapabilityBW:
        ++t.ulV_FromFarCapabilityBWSamples;
        t.ulV_FromFarCapabilityBW += v;
        break;
    case RST_VideoRecvLoss:
        HistogramAdd(t.oV_RecvLossHist, v);
        ++t.ulV_RecvLossSamples;
        t.ulV_RecvLossTotal += v;
        {
            KEZULONG* classes[8] = {&t.ulV_RecvLossNum1, &t.ulV_RecvLossNum2, &t.ulV_RecvLossNum3,
                                    &t.ulV_RecvLossNum4, &t.ulV_RecvLossNum5, &t.ulV_RecvLossNum6,
                                    &t.ulV_RecvLossNum7, &t.ulV_RecvLossNum8};
            ++*classes[(v > 3) + (v > 10) + (v > 20) + (v > 30) + (v > 40) + (v > 55) + (v > 70)];
        }
        m_oVideoQuality.ulRecvLoss = v;
        break;
    case RST_VideoSendLoss:
        HistogramAdd(t.oV_SendLossHist, v);
        ++t.ulV_SendLossSamples;
        t.ulV_SendLossTotal += v;
        CountClass(v, 3, 10, 20, t.ulV_SendLossNum1, t.ulV_SendLossNum2, t.ulV_SendLossNum3, t.ulV_SendLossNum4);
        m_oVideoQuality.ulSendLoss = v;
        break;
    case RST_VideoRecvJitter:
        HistogramAdd(t.oV_RecvJitterHist, v);
        ++t.ulV_RecvJitterSamples;
        CountClass(v, 30, 50, 100, t.ulV_RecvJitterNum1, t.ulV_RecvJitterNum2, t.ulV_RecvJitterNum3,
                   t.ulV_RecvJitterNum4);
        break;
    case RST_VideoSendJitter:
        HistogramAdd(t.oV_SendJitterHist, v);
        ++t.ulV_SendJitterSamples;
        CountClass(v, 30, 50, 100, t.ulV_SendJitterNum1, t.ulV_SendJitterNum2, t.ulV_SendJitterNum3,
                   t.ulV_SendJitterNum4);
        break;
    case RST_VideoTimeDelay:
        ++t.ulV_TimeDelaySamples;
        CountClass(v, 150, 400, 600, t.ulV_TimeDelayNum1, t.ulV_TimeDelayNum2, t.ulV_TimeDelayNum3,
                   t.ulV_TimeDelayNum4);
        m_oVideoQuality.ulTimeDelay = v;
        break;
    case RST_VoiceTimeRate: g.ucVoiceTimeRate = (unsigned char)v; break;
    case RST_VideoPacketsRecv:
        if (!t.ucV_OpPktOkFlag) {
            t.ucV_OpPktOkFlag = 1;
            g.ulOpPktOkTime = OsGetTickCount() - t.ulC_StartTime;
        }
        t.ulV_PacketsRecv += v;
        break;
    case RST_VideoPacketsSend: t.ulV_PacketsSend += v; break;
    case RST_VideoBytesRecv: t.ulV_ByteRecv += v; break;
    case RST_VideoBytesSend: t.ulV_ByteSend += v; break;
    case RST_VideoMaxGapTime: t.ulV_MaxGapTime = v; break;
    case RST_OpCapDisable: t.ucV_OpCapIsDisable = 1; break;
    case RST_VideoExtra1: m_oVideoQuality.ulExtra1 = v; break;
    case RST_VideoGapStamp:
        // The first stamp (or the first after a stamp of 0) only starts the series.
        if (m_ulLastGapStamp) CountGap(t, m_ulLastGapStamp, v);
        m_ulLastGapStamp = v;
        break;
    case RST_VideoLossLevel:
        ++t.ulV_LossLevelSamples;
        CountClass(v, 3, 10, 20, t.ulV_LossLevelNum1, t.ulV_LossLevelNum2, t.ulV_LossLevelNum3, t.ulV_LossLevelNum4);
        break;
    case RST_VideoExtraLevel:
        if (v <= 5) {
            g.ucVideoExtraLevel = (unsigned char)v;
            m_oVideoQuality.ulExtraLevel = v;
        }
        break;
    case RST_VideoFrameRate3: HistogramAdd(t.oV_FrameRateHist3, v); break;
    case RST_VideoExtra2:
        g.ulVideoExtra2 = v;
        m_oVideoQuality.ulExtra2 = v;
        break;
    case RST_VideoExtra3:
        g.ulVideoExtra3 = v;
        m_oVideoQuality.ulExtra3 = v;
        break;
    case RST_VideoExtra4: g.ulVideoExtra4 = v; break;
    case RST_VideoExtra5: g.ulVideoExtra5 = v; break;
    case RST_Reserved64: break;
    }
    return 1;
}
