// Uses the installed package the way a host does: registers a listener, logs, fills a
// report. Built with the host kit (KEZ_CONSUMER_HOST_KIT) it also sends a line through the
// kit's listeners into a file. Exits 0 when every check holds.
#include <hooks/hooks.h>
#include <report/report.h>
#include <trace/trace_log.h>

#include <cstdio>
#include <cwchar>

#ifdef KEZ_CONSUMER_HOST_KIT
#include <fstream>
#include <sstream>
#include <string>

#include <host/console_listener.h>
#include <host/file_listener.h>
#include <host/tee_listener.h>
#endif

namespace {

// Matches the whole text, so the check also fixes the form of a delivered line: the module in
// brackets, a space, the formatted message and no line break.
struct CountingListener : IKezLogCallback {
    int lines = 0;
    bool sawHello = false;
    void OnLog(unsigned int, const wchar_t* pszLine) override {
        ++lines;
        if (std::wcscmp(pszLine, L"[consumer] hello 42") == 0) sawHello = true;
    }
};

// Check counts here and goes on, so one run reports every failed check; main turns the count into
// the exit code.
int failures = 0;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

void CheckLibrary() {
    CountingListener listener;
    Log_AddListener(&listener);  // no KezTraceCfg.ini beside us: threshold 0
    // With the threshold at 0 this line passes and the level-1 line after it is dropped, which is
    // why exactly one delivery is expected.
    __LogFunc(0, L"consumer", L"hello %d", 42);
    __LogFunc(1, L"consumer", L"dropped above the threshold");
    // The listener lives on this stack frame and has to be taken off the log before the function
    // returns.
    Log_DelListener(&listener);
    Check(listener.sawHello, "a level-0 line reaches the listener");
    Check(listener.lines == 1, "exactly one line is delivered");

    CKezReport report;
    Check(report.WriteGrossReport(RST_VideoWidth, 640) == 1, "a sample is taken");
    _NewGrossReportStruct record;
    Check(report.GetGrossReport(&record) == 1, "the gross report is handed out");
    Check(record.ulWidth == 640, "the record carries the sample");

    // The results of these two calls are not checked; they show that the functions can be linked
    // and called from outside.
    int br = 0, fps = 0, gop = 0, pf = 0;
    (void)GetTestConfig_EncParam(false, br, fps, gop, pf, nullptr, nullptr);
    RegOrDestroyVideoDeviceDllWnd(false, nullptr);
}

#ifdef KEZ_CONSUMER_HOST_KIT
void CheckHostKit() {
    // A file left by an earlier run could satisfy the search below, so it goes first.
    std::remove("consumer-trace.log");
    auto opened = kez::host::FileListener::Open("consumer-trace.log");
    if (!opened) {
        std::printf("%s\n", opened.error.c_str());
        Check(false, "the kit's file listener opens its file");
        return;
    }
    kez::host::ConsoleListener console;
    kez::host::TeeListener both{&console, opened.listener.get()};
    Log_AddListener(&both);
    __LogFunc(0, L"Consumer", L"host kit linked, %d", 42);
    Log_DelListener(&both);
    // The tee still points to this listener, so it is destroyed only after the tee has left the
    // log, and before the file is read back.
    opened.listener.reset();

    std::ifstream in("consumer-trace.log");
    std::stringstream content;
    content << in.rdbuf();
    // Level 0 is written as ERROR, padded with blanks to eight characters.
    const bool written = content.str().find("ERROR   ") != std::string::npos &&
                         content.str().find("[Consumer] host kit linked, 42\n") != std::string::npos;
    if (!written) std::printf("trace file: %s\n", content.str().c_str());
    Check(written, "the line reaches the file through the kit's listeners");
}
#endif

}  // namespace

int main() {
    CheckLibrary();
#ifdef KEZ_CONSUMER_HOST_KIT
    CheckHostKit();
    const char* what = "consumer with the host kit";
#else
    const char* what = "consumer";
#endif
    std::printf("%s: %s\n", what, failures == 0 ? "ok" : "FAILED");
    return failures == 0 ? 0 : 1;
}
