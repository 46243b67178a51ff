// A host of KezTrace2.dll that uses every export the way a host program does, without a C++
// standard library. It prints what it observes (trace lines, records, hook results) to
// standard output; run_host_test.cmake compares that with host_expected.txt, which both the
// Microsoft-ABI build and the mingw-w64 build must reproduce byte for byte. It also checks a
// few results of its own and exits non-zero when one fails.
#include "hooks/hooks.h"
#include "host_check.h"
#include "host_crt.h"
#include "host_win32.h"
#include "report/report.h"
#include "trace/trace_log.h"

namespace {

using host_check::Check;
using host_check::SameText;

// Characters outside printable ASCII show as \uXXXX, so that the comparison sees every one.
void PrintWide(const wchar_t* psz) {
    char szNarrow[1024];
    size_t n = 0;
    for (; *psz && n + 7 < sizeof(szNarrow); ++psz) {
        unsigned c = (unsigned)*psz;
        if (c >= 0x20 && c < 0x7F) {
            szNarrow[n++] = (char)c;
            continue;
        }
        static const char kHex[] = "0123456789abcdef";
        szNarrow[n++] = '\\';
        szNarrow[n++] = 'u';
        for (int shift = 12; shift >= 0; shift -= 4) szNarrow[n++] = kHex[(c >> shift) & 0xF];
    }
    szNarrow[n] = 0;
    printf("%s", szNarrow);
}

void PrintBytes(const char* pszName, const void* p, size_t nBytes) {
    const unsigned char* pb = (const unsigned char*)p;
    for (size_t row = 0; row < nBytes; row += 32) {
        printf("%s %03x:", pszName, (unsigned)row);
        for (size_t i = row; i < row + 32 && i < nBytes; ++i) printf(" %02x", pb[i]);
        printf("\n");
    }
}

// Prints every line it receives and keeps the last one and a count.
class PrintingListener : public IKezLogCallback {
public:
    PrintingListener() : m_nLines(0) { m_szLast[0] = 0; }

    void OnLog(unsigned int uLevel, const wchar_t* pszLine) override {
        ++m_nLines;
        size_t n = 0;
        for (; pszLine[n] && n + 1 < sizeof(m_szLast) / sizeof(m_szLast[0]); ++n) m_szLast[n] = pszLine[n];
        m_szLast[n] = 0;
        printf("trace %u ", uLevel);
        PrintWide(pszLine);
        printf("\n");
    }

    int m_nLines;
    wchar_t m_szLast[256];
};

bool WriteFile(const char* pszPath, const char* pszText) {
    HostFile* pFile = fopen(pszPath, "w");
    if (!pFile) return false;
    fputs(pszText, pFile);
    fclose(pFile);
    return true;
}

void TestTraceLines(PrintingListener& listener) {
    printf("== trace\n");
    // Threshold 3; messages of module Muted and texts with "secret" are dropped.
    HOST_CHECK(WriteFile("KezTraceCfg.ini", "[Log]\ntracelevel=3\nfilter0=-Muted\ncontent0=-secret\n"));
    __LogFunc(0, L"Host", L"no listener yet");
    Log_AddListener(&listener);
    HOST_CHECK(listener.m_nLines == 0);

    __LogFunc(0, L"Host", L"number %d text %s hex %x unsigned %u", -5, L"abc", 0xBEEFu, 4000000000u);
    HOST_CHECK(listener.m_nLines == 1);
    HOST_CHECK(SameText(listener.m_szLast, L"[Host] number -5 text abc hex beef unsigned 4000000000"));
    __LogFunc(3, L"Host", L"level %u is the threshold", 3u);
    __LogFunc(4, L"Host", L"above the threshold");
    __LogFunc(1, L"MutedModule", L"rejected by the module filter");
    __LogFunc(1, L"Host", L"a secret rejected by the content filter");
    __LogFunc(1, L"Host", L"%s", L"");
    __LogFunc(1, L"Host", nullptr);
    __LogFunc(2, L"", L"empty module");
    HOST_CHECK(listener.m_nLines == 3);
}

void TestScopes(PrintingListener& listener) {
    printf("== scopes\n");
    int nBefore = listener.m_nLines;
    {
        LogEnterFunction scope(L"Net", KEZ_LEVEL_WARNING, L"Connect");  // lines at level 3
        HOST_CHECK(SameText(listener.m_szLast, L"[Net] ++++++++++ Entering [Connect] ++++++++++"));
        LogEnterFunction copy(scope);
        LogEnterFunction assigned(L"Other", KEZ_LEVEL_ERROR, L"Elsewhere");
        assigned = scope;
        LogEnterFunction& self = assigned;
        assigned = self;                                                 // changes nothing
        LogEnterFunction quiet(L"Net", KEZ_LEVEL_INFO, L"TooDetailed");  // level 4: dropped
    }
    HOST_CHECK(listener.m_nLines == nBefore + 5);
    HOST_CHECK(SameText(listener.m_szLast, L"[Net] ---------- Exiting  [Connect] ----------"));

    // On the heap, deleted through the virtual destructor: the library's deleting destructor
    // frees what the host's operator new allocated.
    LogEnterFunction* pScope = new LogEnterFunction(L"Heap", KEZ_LEVEL_ERROR, L"Allocated");
    delete pScope;
    HOST_CHECK(listener.m_nLines == nBefore + 7);
}

// The object as the host sees it in memory: the virtual table pointer first, then the name
// copy, the 64 module characters and the level. Level 3 scopes write no line at threshold 3.
static_assert(sizeof(LogEnterFunction) == 4 + 4 + 64 * 2 + 4, "LogEnterFunction is 140 bytes");
void TestScopeLayout(PrintingListener& listener) {
    int nBefore = listener.m_nLines;
    LogEnterFunction first(L"Net", KEZ_LEVEL_DETAIL, L"Connect");
    LogEnterFunction second(L"Other", KEZ_LEVEL_DETAIL, L"Elsewhere");
    const char* pFirst = (const char*)&first;
    void* pvFirst = nullptr;
    void* pvSecond = nullptr;
    memcpy(&pvFirst, pFirst, 4);
    memcpy(&pvSecond, (const void*)&second, 4);
    HOST_CHECK(pvFirst && pvFirst == pvSecond);
    const wchar_t* pszFunction = nullptr;
    memcpy(&pszFunction, pFirst + 4, 4);
    HOST_CHECK(pszFunction && SameText(pszFunction, L"Connect"));
    wchar_t szModule[64];
    memcpy(szModule, pFirst + 8, sizeof(szModule));
    HOST_CHECK(SameText(szModule, L"Net") && szModule[4] == 0 && szModule[63] == 0);
    TRACE_LEVEL eLevel = KEZ_LEVEL_ERROR;
    memcpy(&eLevel, pFirst + 136, 4);
    HOST_CHECK(eLevel == KEZ_LEVEL_DETAIL);
    HOST_CHECK(listener.m_nLines == nBefore);
}

// Fixed start times make the dump and the audio byte rates the same in every run.
void PinClock(CKezReport& report) {
    _NeedTempDataStruct& t = report.m_oNeedTempData;
    t.ulC_StartTime = 1000;
    t.ulA_StartTime = 2000;
    t.ulA_LastByteRateTimeRecv = 2000;
    t.ulA_LastByteRateTimeSend = 2000;
    t.ulV_StartTime = 3000;
    t.ucV_OpPktOkFlag = 1;  // RST_VideoPacketsRecv stamps no time then
}

bool UsesClock(int kind) { return kind == RST_CallStart || kind == RST_AudioConnect || kind == RST_OpVideoOk; }

// Samples of every kind but the three that read the clock, a few values each, so that the
// classes and the histograms fill.
void FeedSamples(CKezReport& report, unsigned uSeed) {
    static const KEZULONG kValues[] = {0, 1, 3, 7, 12, 25, 40, 64, 99, 150, 260, 512, 1000, 4000, 96000, 300000};
    const size_t nValues = sizeof(kValues) / sizeof(kValues[0]);
    for (int kind = 1; kind <= RST_Reserved64; ++kind) {
        if (UsesClock(kind)) continue;
        for (unsigned i = 0; i < 4; ++i) {
            KEZULONG v = kValues[(kind * 5 + i * 3 + uSeed) % nValues];
            HOST_CHECK(report.WriteGrossReport((_ReportSoloType)kind, v) == 1);
        }
    }
    static const KEZULONG kTrafficTypes[] = {3, 5, 11, 21, 96, 160};
    for (size_t i = 0; i < sizeof(kTrafficTypes) / sizeof(kTrafficTypes[0]); ++i)
        HOST_CHECK(report.WriteGrossReport(kTrafficTypes[i], (KEZULONG)(1000 * (i + 1) + uSeed)) == 1);
}

void PrintReport(const char* pszName, CKezReport& report) {
    _NewGrossReportStruct gross;
    HOST_CHECK(report.GetGrossReport(&gross) == 1);
    _tag_KEZAudioQuality_ audio;
    _tag_KEZVideoQuality_ video;
    HOST_CHECK(report.GetAudioQualityInfo(&audio) == 0);
    HOST_CHECK(report.GetVideoQualityInfo(&video) == 0);
    HOST_CHECK(memcmp(&gross, &report.m_oGrossReportStruct, sizeof(gross)) == 0);
    HOST_CHECK(memcmp(&audio, &report.m_oAudioQuality, sizeof(audio)) == 0);
    HOST_CHECK(memcmp(&video, &report.m_oVideoQuality, sizeof(video)) == 0);
    printf("%s gross:\n", pszName);
    PrintBytes("gross", &gross, sizeof(gross));
    PrintBytes("audio", &audio, sizeof(audio));
    PrintBytes("video", &video, sizeof(video));
}

void TestReport(PrintingListener& listener) {
    printf("== report\n");
    // Only the dump at level 2 is wanted here.
    HOST_CHECK(WriteFile("KezTraceCfg.ini", "[Log]\ntracelevel=2\n"));
    Log_AddListener(&listener);

    CKezReport* pReport = new CKezReport;
    PinClock(*pReport);
    FeedSamples(*pReport, 0);
    // Intake errors: refused, with one line on standard output each.
    HOST_CHECK(pReport->WriteGrossReport((_ReportSoloType)65, 1) == 0);
    HOST_CHECK(pReport->WriteGrossReport((KEZULONG)4, 1) == 0);
    HOST_CHECK(pReport->GetAudioQualityInfo(nullptr) == 0x80004005u);
    HOST_CHECK(pReport->GetVideoQualityInfo(nullptr) == 0x80004005u);
    // The byte rates over the pinned start time instead of the time since the start.
    pReport->m_bReportTimeOver = 1;
    int nBefore = listener.m_nLines;
    PrintReport("heap", *pReport);
    HOST_CHECK(listener.m_nLines == nBefore + 203);
    HOST_CHECK(pReport->InitQualityInfo(0x6) == 0);
    _tag_KEZVideoQuality_ video;
    HOST_CHECK(pReport->GetVideoQualityInfo(&video) == 0);
    HOST_CHECK(video.ulSendLoss == 0 && video.ulSendFPS == 0 && video.ulSendLevel == 0);
    PrintBytes("video after InitQualityInfo", &video, sizeof(video));

    // On the stack, copied and assigned; the direct final calculations with a length of our own.
    CKezReport stacked;
    PinClock(stacked);
    FeedSamples(stacked, 7);
    stacked.CalculateFinalReportAudio(10000);
    stacked.CalculateFinalReportVideo();
    PrintBytes("direct", &stacked.m_oGrossReportStruct, sizeof(stacked.m_oGrossReportStruct));
    CKezReport copied(stacked);
    HOST_CHECK(memcmp(&copied.m_oNeedTempData, &stacked.m_oNeedTempData, sizeof(stacked.m_oNeedTempData)) == 0);
    copied = *pReport;
    HOST_CHECK(
        memcmp(&copied.m_oGrossReportStruct, &pReport->m_oGrossReportStruct, sizeof(copied.m_oGrossReportStruct)) == 0);
    delete pReport;  // through the virtual destructor

    stacked.SetReport(0);
    HOST_CHECK(stacked.WriteGrossReport(RST_AudioBitRate, 5) == 1);
    stacked.SetReport(1);
    stacked.m_bReportTimeOver = 1;
    PrintReport("stack", stacked);
    stacked.InitGrossReport();
    stacked.InitNeedTempData();
    PinClock(stacked);
    HOST_CHECK(stacked.OutputMember() == 2);
}

void TestParameterHooks() {
    printf("== parameter hooks\n");
    int br = -1, fps = -1, gop = -1, pf = -1, ew = -1, eh = -1;
    bool bOk = GetTestConfig_EncParam(false, br, fps, gop, pf, &ew, &eh);
    printf("enc before: %d %d %d %d %d %d %d\n", bOk, br, fps, gop, pf, ew, eh);
    HOST_CHECK(!bOk && br == 0 && ew == 0);

    _mkdir("c:\\LogOutPut");
    HOST_CHECK(WriteFile("c:\\LogOutPut\\EncParam.txt", "BR:512 FPS:15 GOP:-30 PF:2\nEW:640 EH:480\n"));
    HOST_CHECK(WriteFile("c:\\LogOutPut\\DecParam.txt", "NOENC:1 NONET:0 NODEC:-1 NOCONVERT:2 NODRAW:0\n"));
    bOk = GetTestConfig_EncParam(true, br, fps, gop, pf, &ew, nullptr);
    printf("enc: %d %d %d %d %d %d %d\n", bOk, br, fps, gop, pf, ew, eh);
    HOST_CHECK(!bOk && br == 512 && gop == -30 && ew == 640 && eh == 0);

    HOST_CHECK(WriteFile("c:\\LogOutPut\\EncParam.txt", "BR:256 FPS:30 GOP:60 PF:1\n"));
    bOk = GetTestConfig_EncParam(true, br, fps, gop, pf, &ew, &eh);
    printf("enc again: %d %d %d %d %d %d %d\n", bOk, br, fps, gop, pf, ew, eh);
    HOST_CHECK(bOk && br == 256 && ew == 640 && eh == 480);

    bool b[5] = {true, true, true, true, true};
    bool bDec = GetTestConfig_DecParam(true, &b[0], &b[1], &b[2], &b[3], &b[4]);
    printf("dec: %d %d %d %d %d %d\n", bDec, b[0], b[1], b[2], b[3], b[4]);
    HOST_CHECK(bDec && b[0] && !b[1] && !b[2] && b[3] && !b[4]);
    HOST_CHECK(GetTestConfig_DecParam(false, nullptr, nullptr, nullptr, nullptr, nullptr));

    remove("c:\\LogOutPut\\EncParam.txt");
    remove("c:\\LogOutPut\\DecParam.txt");
}

void TestWindowHook() {
    printf("== window hook\n");
    RegOrDestroyVideoDeviceDllWnd(false, nullptr);  // nothing registered yet
    HWND hA = CreateWindowExW(0, L"STATIC", L"A", 0, 0, 0, 0, 0, HostMessageOnlyParent(), 0, 0, 0);
    HWND hB = CreateWindowExW(0, L"STATIC", L"B", 0, 0, 0, 0, 0, HostMessageOnlyParent(), 0, 0, 0);
    HOST_CHECK(hA && hB);
    RegOrDestroyVideoDeviceDllWnd(true, hA);
    RegOrDestroyVideoDeviceDllWnd(true, hB);
    RegOrDestroyVideoDeviceDllWnd(false, hA);  // the argument is ignored: B goes
    int a = IsWindow(hA) != 0, b = IsWindow(hB) != 0;
    RegOrDestroyVideoDeviceDllWnd(false, nullptr);  // B is gone: nothing happens
    RegOrDestroyVideoDeviceDllWnd(true, nullptr);
    RegOrDestroyVideoDeviceDllWnd(false, nullptr);
    int a2 = IsWindow(hA) != 0;
    printf("windows: A %d B %d, A after null %d\n", a, b, a2);
    HOST_CHECK(a && !b && a2);
    DestroyWindow(hA);
}

// Counts the lines it receives, from any number of threads at once.
class CountingListener : public IKezLogCallback {
public:
    CountingListener() : m_nLines(0) {}
    void OnLog(unsigned int, const wchar_t*) override { __atomic_fetch_add(&m_nLines, 1, __ATOMIC_RELAXED); }
    int m_nLines;
};

const int kThreads = 4;
const int kMessagesPerThread = 500;

unsigned long __stdcall LogFromThread(void* pParam) {
    int nThread = *(const int*)pParam;
    for (int i = 0; i < kMessagesPerThread; ++i) {
        LogEnterFunction scope(L"Worker", KEZ_LEVEL_ERROR, L"Loop");  // two lines at level 2
        __LogFunc(0, L"Worker", L"thread %d message %d", nThread, i);
    }
    return 0;
}

// Several threads log and trace scopes at once while the host's listener takes every line.
void TestThreads() {
    printf("== threads\n");
    CountingListener counter;
    Log_AddListener(&counter);
    int nIds[kThreads];
    void* hThreads[kThreads];
    for (int i = 0; i < kThreads; ++i) {
        nIds[i] = i;
        hThreads[i] = CreateThread(nullptr, 0, LogFromThread, &nIds[i], 0, nullptr);
        HOST_CHECK(hThreads[i] != nullptr);
    }
    for (int i = 0; i < kThreads; ++i) {
        if (!hThreads[i]) continue;
        WaitForSingleObject(hThreads[i], 0xFFFFFFFFu);
        CloseHandle(hThreads[i]);
    }
    Log_DelListener(&counter);
    printf("threads: %d lines\n", counter.m_nLines);
    HOST_CHECK(counter.m_nLines == kThreads * kMessagesPerThread * 3);
}

}  // namespace

int main() {
    PrintingListener listener;
    TestTraceLines(listener);
    TestScopes(listener);
    TestScopeLayout(listener);
    TestReport(listener);
    TestParameterHooks();
    TestWindowHook();

    Log_DelListener(&listener);
    int nLines = listener.m_nLines;
    __LogFunc(0, L"Host", L"after the listener left");
    HOST_CHECK(listener.m_nLines == nLines);

    TestThreads();

    printf("== %d failures\n", host_check::Failures());
    return host_check::Failures() ? 1 : 0;
}
