// The intake: one sample of one kind, or one audio traffic counter; constant time, no
// allocation, no lock.
#include <stdint.h>

#include "platform/crt.h"
#include "platform/os_wrappers.h"
#include "class_series.h"
#include "histogram_add.h"
#include "report.h"
#include "report_codes.h"

namespace {

// The class of v: the first whose inclusive upper bound holds it, else the last. Computed,
// not branched to: samples vary from one to the next.
template <const ClassSeries& S>
inline KEZULONG ClassOf(KEZULONG v) {
    // Each comparison adds 0 or 1, so ascending bounds are required. With bounds 10, 20 and 30, a
    // v of 20 gives 1 + 0 + 0 = class 1, and 31 gives class 3, which has no upper limit.
    KEZULONG c = (v > S.bounds[0]) + (v > S.bounds[1]) + (v > S.bounds[2]);
    if constexpr (S.classCount == 8) c += (v > S.bounds[3]) + (v > S.bounds[4]) + (v > S.bounds[5]) + (v > S.bounds[6]);
    return c;
}

// One sample of a series counted by its bounds: its histogram, its count, its sum, its class
// and its snapshot field, each where the row has one.
template <const ClassSeries& S>
inline void TakeClassSample(CKezReport& r, KEZULONG v) {
    static_assert(S.rule == kCountedByBounds, "the interval series has its own rule");
    _NeedTempDataStruct& t = r.m_oNeedTempData;
    // The row is tested at compile time, so a null member pointer is never applied to the struct.
    if constexpr (S.histogram != nullptr) HistogramAdd(t.*S.histogram, v);
    ++(t.*S.samples);
    if constexpr (S.sum != nullptr) t.*S.sum += v;
    if constexpr (S.classCount == 4) {
        // The four addresses come from compile-time offsets; only the pick among them depends on
        // v.
        KEZULONG* counters[4] = {&(t.*S.counters[0]), &(t.*S.counters[1]), &(t.*S.counters[2]), &(t.*S.counters[3])};
        ++*counters[ClassOf<S>(v)];
    } else {
        ++(t.*S.counters[ClassOf<S>(v)]);
    }
    // The snapshot keeps just the latest sample, which GetAudioQualityInfo and GetVideoQualityInfo
    // copy out.
    if constexpr (S.audioSnapshot != nullptr) r.m_oAudioQuality.*S.audioSnapshot = v;
    if constexpr (S.videoSnapshot != nullptr) r.m_oVideoQuality.*S.videoSnapshot = v;
}

// The interval between two gap stamps, in units of 100, sorted into four classes; the long
// ones (8 and more, capped at 500) are also summed.
inline void CountGap(_NeedTempDataStruct& t, KEZULONG previous, KEZULONG v) {
    // The unsigned subtraction survives a wrap of the stamp: from 0xFFFFFF9C to 300 is 400, hence
    // 4 units. The signed cast turns a step backwards into a negative value, and the division
    // drops the remainder, so 799 counts as 7.
    int32_t d = (int32_t)(v - previous) / 100;
    if (d < 3) {  // a step backwards too
        ++t.ulV_GapNum1;
        return;
    }
    if (d < 8) {
        ++t.ulV_GapNum2;
        return;
    }
    // The cap comes before the sum, so one very long pause adds 500 at most. A gap of 1200 adds 12
    // and lands in the third class; one of 60000 adds 500 and lands in the fourth.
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
    // Set before the checks, so a call with a rejected kind or with reporting switched off is
    // marked too.
    m_bWriteCalled = 1;
    // The cast makes a negative kind a huge number, so one comparison refuses both ends of the
    // range.
    if ((uint32_t)kind > RST_Reserved64) {
        KezPrintf("Please send a ReportSoloType to WriteGrossReport!\n");
        return 0;
    }
    // A sample that comes while reporting is off or its time is over is dropped, yet the result is
    // 1 as for a stored one; 0 means only a bad kind.
    if (m_bUseReport != 1 || m_bReportTimeOver) return 1;

    _NewGrossReportStruct& g = m_oGrossReportStruct;
    _NeedTempDataStruct& t = m_oNeedTempData;
    // One case a row, the rows of a series by name: kept out of the formatter.
    // clang-format off
// A series' own row, chosen by its kind at compile time.
#define KEZ_CLASS_SAMPLE(row)            \
    case row.kind:                       \
        TakeClassSample<row>(*this, v);  \
        break;
    switch (kind) {
    case RST_CallStart:
        // Only the first start counts. The connect, first packet and video times below are
        // differences from this tick, so this sample has to come before theirs.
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
            // One reading serves all three fields, so they agree to the tick. GetGrossReport later
            // subtracts ulA_StartTime from its own tick to get the audio duration.
            KEZULONG now = OsGetTickCount();
            t.ulA_StartTime = now;
            t.ulA_LastByteRateTimeRecv = now;
            g.ulAudioConnectTime = now - t.ulC_StartTime;
        }
        break;
    case RST_AudioChannelDetailInfo: g.ulAudioChannelDetailInfo = v; break;
    KEZ_CLASS_SAMPLE(kAudioSendLossSeries)
    KEZ_CLASS_SAMPLE(kAudioSendJitterSeries)
    KEZ_CLASS_SAMPLE(kAudioSendDelaySeries)
    case RST_AudioFECState:
        ++t.ulA_AudioFECCountSamples;
        // With states of 0 and 1 the sum is the number of samples that were on, to be set against
        // the sample count.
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
    KEZ_CLASS_SAMPLE(kCpuUsageSeries)
    case RST_VideoSendFrameRateSamples: g.ulVideoSendFrameRateSamples = v; break;
    // This kind and the next build one word by addition: 0x12 here and 0x3 there turn a zero word
    // into 0x31200. A repeated sample adds to the word and does not replace its part.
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
        // The first code is kept, even if it is 0; a separate flag and not the value tells whether
        // one was taken.
        if (!m_bMediaErrorSet) {
            m_bMediaErrorSet = 1;
            g.MediaErrorCode = v;
        }
        break;
    // Bits gather over the call, here and for audio, and reach the record only when GetGrossReport
    // copies them.
    case RST_VideoErr: m_ulVideoErrBits |= v; break;
    case RST_AudioErr: m_ulAudioErrBits |= v; break;
    KEZ_CLASS_SAMPLE(kIFramePacketsSeries)
    KEZ_CLASS_SAMPLE(kSendLevelSeries)
    KEZ_CLASS_SAMPLE(kSendFrameRateSeries)
    KEZ_CLASS_SAMPLE(kInsideSendBitRateSeries)
    KEZ_CLASS_SAMPLE(kActualSendBitRateSeries)
    KEZ_CLASS_SAMPLE(kRecvFrameRateSeries)
    KEZ_CLASS_SAMPLE(kInsideRecvBitRateSeries)
    KEZ_CLASS_SAMPLE(kActualRecvBitRateSeries)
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
    KEZ_CLASS_SAMPLE(kRecvLossSeries)
    KEZ_CLASS_SAMPLE(kSendLossSeries)
    KEZ_CLASS_SAMPLE(kRecvJitterSeries)
    KEZ_CLASS_SAMPLE(kSendJitterSeries)
    KEZ_CLASS_SAMPLE(kVideoDelaySeries)
    case RST_VoiceTimeRate: g.ucVoiceTimeRate = (unsigned char)v; break;
    case RST_VideoPacketsRecv:
        // The first sample of this kind fixes the time, whatever its count.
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
    // The value is ignored. The flag makes GetGrossReport clear the KEZ_VIDEO_ERR_NO_1ST bit after
    // it has copied the error bits.
    case RST_OpCapDisable: t.ucV_OpCapIsDisable = 1; break;
    case RST_VideoExtra1: m_oVideoQuality.ulExtra1 = v; break;
    case RST_VideoGapStamp:
        // The first stamp (or the first after a stamp of 0) only starts the series.
        if (m_ulLastGapStamp) CountGap(t, m_ulLastGapStamp, v);
        m_ulLastGapStamp = v;
        break;
    KEZ_CLASS_SAMPLE(kLossLevelSeries)
    case RST_VideoExtraLevel:
        // A level above 5 is dropped, and both the record and the snapshot keep their previous
        // one.
        if (v <= 5) {
            g.ucVideoExtraLevel = (unsigned char)v;
            m_oVideoQuality.ulExtraLevel = v;
        }
        break;
    case RST_VideoFrameRate3: HistogramAdd(t.*kFrameRate3Hist.histogram, v); break;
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
#undef KEZ_CLASS_SAMPLE
    // clang-format on
    return 1;
}

int CKezReport::WriteGrossReport(KEZULONG type, KEZULONG value) {
    m_bWriteCalled = 1;
    if (m_bUseReport != 1 || m_bReportTimeOver) return 1;

    // Each accepted type is a set of one bit per counter (report_codes.h).
    _NeedTempDataStruct& t = m_oNeedTempData;
    switch (type) {
    case KEZ_TRAFFIC_RTCP_RECV:
        t.ulA_PacketsRecv += value;
        t.ulA_RTCPPacketsRecv += value;
        return 1;
    case KEZ_TRAFFIC_RTP_RECV:
        t.ulA_PacketsRecv += value;
        t.ulA_RTPPacketsRecv += value;
        return 1;
    case KEZ_TRAFFIC_EFFECT_RTCP_RECV:
        t.ulA_PacketsRecv += value;
        t.ulA_RTCPPacketsRecv += value;
        t.ulA_EffectRTCPPacketsRecv += value;
        return 1;
    case KEZ_TRAFFIC_EFFECT_RTP_RECV:
        t.ulA_PacketsRecv += value;
        t.ulA_RTPPacketsRecv += value;
        t.ulA_EffectRTPPacketsRecv += value;
        return 1;
    case KEZ_TRAFFIC_RTCP_SEND:
        t.ulA_PacketsSend += value;
        t.ulA_RTCPPacketsSend += value;
        return 1;
    case KEZ_TRAFFIC_RTP_SEND:
        t.ulA_PacketsSend += value;
        t.ulA_RTPPacketsSend += value;
        return 1;
    default: KezPrintf("We do not support this type in WriteGrossReport!\n"); return 0;
    }
}
