// Construction, copying, the two resets and the reporting switch.
#include "platform/crt.h"
#include "platform/os_wrappers.h"
#include "report.h"

CKezReport::CKezReport()
    : m_bWriteCalled(0),
      m_bUseReport(1),
      m_bReportTimeOver(0),
      m_ulAudioErrBits(0),
      m_ulVideoErrBits(0),
      m_bMediaErrorSet(0),
      m_ulLastGapStamp(0) {
    KezMemset(&m_oAudioQuality, 0, sizeof(m_oAudioQuality));
    KezMemset(&m_oVideoQuality, 0, sizeof(m_oVideoQuality));
    InitGrossReport();
    InitNeedTempData();
}

// Member by member, as the compiler copies: out of line, since both are exported.
CKezReport::CKezReport(const CKezReport& other) = default;

CKezReport& CKezReport::operator=(const CKezReport& other) = default;

CKezReport::~CKezReport() {}

void CKezReport::InitGrossReport() { KezMemset(&m_oGrossReportStruct, 0, sizeof(m_oGrossReportStruct)); }

void CKezReport::InitNeedTempData() {
    // The plain members form one block in front of the histograms.
    KezMemset(&m_oNeedTempData, 0, offsetof(_NeedTempDataStruct, oV_InsideSendBitRateHist));
    KEZULONG now = OsGetTickCount();
    m_oNeedTempData.ulC_StartTime = now;
    m_oNeedTempData.ulA_StartTime = now;
    m_oNeedTempData.ulA_LastByteRateTimeRecv = now;
    m_oNeedTempData.ulA_LastByteRateTimeSend = now;
    m_oNeedTempData.ulV_StartTime = now;
}

void CKezReport::SetReport(int use) { m_bUseReport = use; }
