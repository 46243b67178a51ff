// Retrieval of the gross report and the quality snapshots.
#include "platform/crt.h"
#include "platform/os_wrappers.h"
#include "report.h"
#include "report_codes.h"

namespace {
const KEZULONG kFail = 0x80004005u;  // E_FAIL
}  // namespace

int CKezReport::GetGrossReport(_NewGrossReportStruct* pGrossReport) {
    KEZULONG now = OsGetTickCount();
    _NewGrossReportStruct& g = m_oGrossReportStruct;
    const _NeedTempDataStruct& t = m_oNeedTempData;

    g.ulVideoBytesRecv = t.ulV_ByteRecv;
    g.ulVideoBytesSend = t.ulV_ByteSend;
    g.ulAudioBytesRecv = t.ulA_ByteRecv;
    g.ulAudioBytesSend = t.ulA_ByteSend;
    g.AudioErr = m_ulAudioErrBits;
    g.VideoErr = m_ulVideoErrBits;
    // This record still carries the bit; later ones only if the intake sets it again.
    if (t.ucV_OpCapIsDisable) m_ulVideoErrBits &= ~(KEZULONG)KEZ_VIDEO_ERR_NO_1ST;

    if (t.ulA_ByteSend || t.ulA_ByteRecv) CalculateFinalReportAudio(now - t.ulA_StartTime);
    if (t.ulV_PacketsRecv || t.ulV_PacketsSend) CalculateFinalReportVideo();
    if (t.ulV_MaxGapTime) g.ulInsideVideoSendBRSamples = t.ulV_MaxGapTime;

    // Without a destination the report is still completed and dumped.
    if (pGrossReport) KezMemcpy(pGrossReport, &g, sizeof(g));
    OutputMember();
    return 1;
}

KEZULONG CKezReport::GetAudioQualityInfo(_tag_KEZAudioQuality_* pAudioQuality) {
    if (!pAudioQuality) return kFail;
    KezMemcpy(pAudioQuality, &m_oAudioQuality, sizeof(m_oAudioQuality));
    return 0;
}

KEZULONG CKezReport::GetVideoQualityInfo(_tag_KEZVideoQuality_* pVideoQuality) {
    if (!pVideoQuality) return kFail;
    KezMemcpy(pVideoQuality, &m_oVideoQuality, sizeof(m_oVideoQuality));
    return 0;
}

KEZULONG CKezReport::InitQualityInfo(KEZULONG ulFlags) {
    if ((ulFlags & 0x6) == 0x6) {
        m_oVideoQuality.ulSendLoss = 0;
        m_oVideoQuality.ulInsideSendBitRate = 0;
        m_oVideoQuality.ulSendFPS = 0;
        m_oVideoQuality.ulSendLevel = 0;
    }
    return 0;
}
