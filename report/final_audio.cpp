// The final audio calculation: byte rates, bit-rate average, error-correction share, the
// three percentage words and the packet counters.
#include <stdint.h>

#include "report.h"
#include "series_shares.h"

void CKezReport::CalculateFinalReportAudio(KEZULONG elapsed) {
    if (elapsed == 0) return;
    _NewGrossReportStruct& g = m_oGrossReportStruct;
    const _NeedTempDataStruct& t = m_oNeedTempData;

    // Once the report time is over the rates are taken over the audio start tick instead;
    // readers of stored records expect exactly that.
    KEZULONG divisor = m_bReportTimeOver ? t.ulA_StartTime : elapsed;
    if (divisor) {
        // 64-bit products: a 32-bit one overflows after about 4.3 MB in one direction.
        g.ulAudioByteRateAvgRecv = (KEZULONG)((uint64_t)t.ulA_ByteRecv * 1000u / divisor);
        g.ulAudioByteRateAvgSend = (KEZULONG)((uint64_t)t.ulA_ByteSend * 1000u / divisor);
    }
    if (t.ulA_AudioBRTotalSamples)
        g.ucAudioBRAvg = (unsigned char)(t.ulA_AudioBRTotal / t.ulA_AudioBRTotalSamples / 1000u);
    if (t.ulA_AudioFECCountSamples)
        g.ucFECStatus = (unsigned char)PercentOf(t.ulA_AudioFECOnCount, t.ulA_AudioFECCountSamples);
    PackClassShares<kAudioSendLossSeries>(g, t);
    PackClassShares<kAudioSendJitterSeries>(g, t);
    PackClassShares<kAudioSendDelaySeries>(g, t);
    g.ulAudioPacketsRecv = t.ulA_PacketsRecv;
    g.ulAudioPacketsSend = t.ulA_PacketsSend;
}
