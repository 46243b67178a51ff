// Public: the call-quality report, CKezReport and the records it hands out.
#ifndef KEZTRACE2_REPORT_REPORT_H
#define KEZTRACE2_REPORT_REPORT_H

#include <stddef.h>

#include "../kez_api.h"
#include "need_temp_data.h"
#include "report_codes.h"
#include "report_records.h"
#include "report_solo_type.h"
#include "sample_histogram.h"

// Collects the quality statistics of one call. The host allocates the object and serialises
// every call on it; the object takes no lock. Every member is public and, since hosts
// allocate and read the object, keeps its place and width.
class KEZ_API CKezReport {
public:
    CKezReport();
    CKezReport(const CKezReport& other);
    CKezReport& operator=(const CKezReport& other);
    virtual ~CKezReport();

    // Clears the gross report.
    void InitGrossReport();
    // Clears the plain accumulators and stamps the start times with one tick reading; the
    // histograms, the snapshots, the flags and the error state stay.
    void InitNeedTempData();
    // Intake runs only while the value is exactly 1.
    void SetReport(int use);
    // Adds value to the audio traffic counters named by type (a KezTrafficType).
    // Returns 1, or 0 for another type while intake is on.
    int WriteGrossReport(KEZULONG type, KEZULONG value);
    // Takes one sample of the given kind. Returns 0 for a kind above RST_Reserved64, else 1.
    int WriteGrossReport(_ReportSoloType kind, KEZULONG value);
    // Turns the audio accumulators into the audio members of the gross report; elapsed is
    // the length of the audio phase in milliseconds.
    void CalculateFinalReportAudio(KEZULONG elapsed);
    // Turns the video accumulators and histograms into the video members of the gross report.
    void CalculateFinalReportVideo();
    // Completes the gross report, copies it to pGrossReport (when not null) and dumps the
    // object to the trace log. Returns 1.
    int GetGrossReport(_NewGrossReportStruct* pGrossReport);
    // Copy the snapshots out; 0, or 0x80004005 for a null pointer.
    KEZULONG GetAudioQualityInfo(_tag_KEZAudioQuality_* pAudioQuality);
    KEZULONG GetVideoQualityInfo(_tag_KEZVideoQuality_* pVideoQuality);
    // With bits 0x2 and 0x4 both set, clears the send-side fields of the video snapshot.
    // Returns 0.
    KEZULONG InitQualityInfo(KEZULONG ulFlags);
    // Writes the object to the trace log, 203 lines at level 2. Returns 2.
    int OutputMember();

    KEZULONG m_bWriteCalled;
    _tag_KEZAudioQuality_ m_oAudioQuality;
    _tag_KEZVideoQuality_ m_oVideoQuality;
    KEZINT m_bUseReport;
    KEZINT m_bReportTimeOver;
    _NewGrossReportStruct m_oGrossReportStruct;
    _NeedTempDataStruct m_oNeedTempData;
    KEZULONG m_ulAudioErrBits;
    KEZULONG m_ulVideoErrBits;
    KEZULONG m_bMediaErrorSet;
    KEZULONG m_ulLastGapStamp;
};

// The member offsets after the virtual table pointer, which is 4 bytes on 32-bit Windows and
// 8 on 64-bit Linux. offsetof is well defined here in practice but formally only for
// standard-layout types, hence the silenced warning.
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
#define KEZ_REPORT_PIN_MEMBER(field, offset) KEZ_REPORT_PIN(CKezReport, field, sizeof(void*) + (offset))
static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "32-bit or 64-bit pointers");
KEZ_REPORT_PIN_MEMBER(m_bWriteCalled, 0);
KEZ_REPORT_PIN_MEMBER(m_oAudioQuality, 4);
KEZ_REPORT_PIN_MEMBER(m_oVideoQuality, 36);
KEZ_REPORT_PIN_MEMBER(m_bUseReport, 92);
KEZ_REPORT_PIN_MEMBER(m_bReportTimeOver, 96);
KEZ_REPORT_PIN_MEMBER(m_oGrossReportStruct, 100);
KEZ_REPORT_PIN_MEMBER(m_oNeedTempData, 484);
KEZ_REPORT_PIN_MEMBER(m_ulAudioErrBits, 2580);
KEZ_REPORT_PIN_MEMBER(m_ulVideoErrBits, 2584);
KEZ_REPORT_PIN_MEMBER(m_bMediaErrorSet, 2588);
KEZ_REPORT_PIN_MEMBER(m_ulLastGapStamp, 2592);
#undef KEZ_REPORT_PIN_MEMBER
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic pop
#endif
static_assert(sizeof(CKezReport) == (sizeof(void*) == 4 ? 2600 : 2608), "CKezReport size");

#endif
