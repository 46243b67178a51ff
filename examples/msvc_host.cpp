// A host built with the Microsoft C++ ABI (Visual C++, clang-cl) against the msvc/ package:
// it links KezTrace2.lib and needs KezTrace2.dll beside it. Built here without a C++ runtime
// (none for that ABI on this machine), so the few C functions it needs are declared below and
// it brings its own entry point and allocation operators; a Visual C++ project has both.
#include <KezTrace2/report/report.h>
#include <KezTrace2/trace/trace_log.h>

extern "C" int __cdecl printf(const char* pszFormat, ...);

namespace {

struct PrintListener : IKezLogCallback {
    void OnLog(unsigned int uLevel, const wchar_t* pszLine) override { printf("%u %ls\n", uLevel, pszLine); }
};

}  // namespace

int main() {
    PrintListener listener;
    Log_AddListener(&listener);
    __LogFunc(KEZ_LEVEL_ERROR, L"Host", L"started with the %s build", L"Microsoft-ABI");
    {
        LogEnterFunction scope(L"Host", KEZ_LEVEL_ERROR, L"Call");  // lines at level 0 + 2
    }
    Log_DelListener(&listener);

    CKezReport* report = new CKezReport;  // the DLL frees it to the process heap
    report->SetReport(1);
    report->WriteGrossReport(KEZ_TRAFFIC_RTP_SEND, 50);
    report->WriteGrossReport(RST_AudioBytesSend, 50 * 160);
    report->WriteGrossReport(RST_AudioSendLoss, 2);
    report->CalculateFinalReportAudio(1000);  // the packet counters reach the record here
    report->CalculateFinalReportVideo();
    _NewGrossReportStruct record;
    report->GetGrossReport(&record);
    printf("audio packets sent: %lu\n", static_cast<unsigned long>(record.ulAudioPacketsSend));
    delete report;
    return 0;
}
