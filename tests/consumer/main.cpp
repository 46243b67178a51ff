// Links the installed library the way a host does: registers a listener, logs, fills a
// report. Exits 0 when every check holds.
#include <hooks/hooks.h>
#include <report/report.h>
#include <trace/trace_log.h>

#include <cstdio>
#include <cwchar>

namespace {

struct CountingListener : IKezLogCallback {
    int lines = 0;
    bool sawHello = false;
    void OnLog(unsigned int, const wchar_t* pszLine) override {
        ++lines;
        if (std::wcscmp(pszLine, L"[consumer] hello 42") == 0) sawHello = true;
    }
};

int failures = 0;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

}  // namespace

int main() {
    CountingListener listener;
    Log_AddListener(&listener);  // no KezTraceCfg.ini beside us: threshold 0
    __LogFunc(0, L"consumer", L"hello %d", 42);
    __LogFunc(1, L"consumer", L"dropped above the threshold");
    Log_DelListener(&listener);
    Check(listener.sawHello, "a level-0 line reaches the listener");
    Check(listener.lines == 1, "exactly one line is delivered");

    CKezReport report;
    Check(report.WriteGrossReport(RST_VideoWidth, 640) == 1, "a sample is taken");
    _NewGrossReportStruct record;
    Check(report.GetGrossReport(&record) == 1, "the gross report is handed out");
    Check(record.ulWidth == 640, "the record carries the sample");

    int br = 0, fps = 0, gop = 0, pf = 0;
    (void)GetTestConfig_EncParam(false, br, fps, gop, pf, nullptr, nullptr);
    RegOrDestroyVideoDeviceDllWnd(false, nullptr);

    std::printf("consumer: %s\n", failures == 0 ? "ok" : "FAILED");
    return failures == 0 ? 0 : 1;
}
