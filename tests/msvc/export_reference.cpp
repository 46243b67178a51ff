// Calls every function and every member of the public headers once. Compiled as a host
// (only), its undefined symbols are the list of exports the DLL must have: no more, no less.
// Keep it complete when the public interface grows; check_exports_msvc.sh then fails until
// the DLL and this file agree.
#include "hooks/hooks.h"
#include "report/report.h"
#include "trace/trace_log.h"

void UseEveryExport(IKezLogCallback* pListener, HWND hWnd) {
    __LogFunc(0, L"Module", L"%d", 1);
    Log_AddListener(pListener);
    Log_DelListener(pListener);

    LogEnterFunction scope(L"Module", KEZ_LEVEL_ERROR, L"Function");
    LogEnterFunction copy(scope);
    copy = scope;

    CKezReport report;
    CKezReport copied(report);
    copied = report;
    report.InitGrossReport();
    report.InitNeedTempData();
    report.SetReport(1);
    report.WriteGrossReport((KEZULONG)3, (KEZULONG)1);
    report.WriteGrossReport(RST_AudioSendLoss, (KEZULONG)1);
    report.CalculateFinalReportAudio(1);
    report.CalculateFinalReportVideo();
    _NewGrossReportStruct gross;
    report.GetGrossReport(&gross);
    _tag_KEZAudioQuality_ audio;
    report.GetAudioQualityInfo(&audio);
    _tag_KEZVideoQuality_ video;
    report.GetVideoQualityInfo(&video);
    report.InitQualityInfo(0);
    report.OutputMember();

    KEZULONG ulBounds[1] = {1};
    SampleHistogram histogram(1, ulBounds);
    SampleHistogram histogramCopy(histogram);
    histogramCopy = histogram;
    histogram.SetBounds(1, ulBounds);
    histogram.Add(1);
    histogram.Count();
    histogram.Average();
    KEZULONG ulWords[1];
    histogram.PackShares(ulWords, 1, 255, 0);

    int n = 0;
    GetTestConfig_EncParam(false, n, n, n, n, &n, &n);
    bool b = false;
    GetTestConfig_DecParam(false, &b, &b, &b, &b, &b);
    RegOrDestroyVideoDeviceDllWnd(false, hWnd);
}
