// The trace gate's rules in the Microsoft-ABI DLL, through its exports, from a host without
// a C++ standard library: a writer waits for the delivery in progress and for nothing that
// starts later (a listener that waits for another thread's line does not deadlock), a
// removed listener hears nothing more, nested logging works, and under load from eight
// threads while listeners change and the file is reread every line arrives exactly once.
#include "host_check.h"
#include "host_crt.h"
#include "trace/trace_log.h"

extern "C" {
__declspec(dllimport) void* __stdcall CreateThread(void* pSecurity, size_t nStackSize,
                                                   unsigned long(__stdcall* pRoutine)(void*), void* pParam,
                                                   unsigned long dwFlags, unsigned long* pdwThreadId);
__declspec(dllimport) void* __stdcall CreateEventW(void* pSecurity, int bManualReset, int bInitialState,
                                                   const wchar_t* pszName);
__declspec(dllimport) int __stdcall SetEvent(void* hEvent);
__declspec(dllimport) unsigned long __stdcall WaitForSingleObject(void* hObject, unsigned long dwMilliseconds);
__declspec(dllimport) int __stdcall CloseHandle(void* hObject);
__declspec(dllimport) int __stdcall MoveFileExW(const wchar_t* pszFrom, const wchar_t* pszTo, unsigned long dwFlags);
__declspec(dllimport) void __stdcall Sleep(unsigned long dwMilliseconds);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int uCode);
}

namespace {

const unsigned long kWaitTimeout = 0x102;
const unsigned long kBlockedFor = 150;        // ms a call must stay blocked to count as waiting
const unsigned long kProceedsWithin = 20000;  // ms a call that should proceed may take
const unsigned long kMoveReplaceExisting = 1;

template <typename T>
T Load(const T* p) {
    return __atomic_load_n(p, __ATOMIC_SEQ_CST);
}
template <typename T>
void Store(T* p, T v) {
    __atomic_store_n(p, v, __ATOMIC_SEQ_CST);
}
int Bump(int* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }

// Runs a call on a thread of its own.
class Probe {
public:
    template <typename F>
    explicit Probe(F* pCall) : m_hThread(CreateThread(0, 0, &Run<F>, pCall, 0, 0)) {}
    ~Probe() {
        if (!Finishes()) {
            printf("FAIL: a thread is stuck\n");
            ExitProcess(1);  // a hang becomes a failure
        }
        CloseHandle(m_hThread);
    }
    bool StaysBlocked() { return WaitForSingleObject(m_hThread, kBlockedFor) == kWaitTimeout; }
    bool Finishes() { return WaitForSingleObject(m_hThread, kProceedsWithin) == 0; }

private:
    template <typename F>
    static unsigned long __stdcall Run(void* p) {
        (*static_cast<F*>(p))();
        return 0;
    }
    void* m_hThread;
};

void WriteCfg(const char* pszLines) {
    HostFile* pFile = fopen("KezTraceCfg.new", "wb");
    fputs("[Log]\r\n", pFile);
    fputs(pszLines, pFile);
    fclose(pFile);
    // Renamed into place, so that a reload never reads half a file; a reload that has the
    // file open makes the rename fail for a moment.
    while (!MoveFileExW(L"KezTraceCfg.new", L"KezTraceCfg.ini", kMoveReplaceExisting)) Sleep(0);
}

bool Starts(const wchar_t* pszLine, const wchar_t* pszPrefix) {
    while (*pszPrefix && *pszLine == *pszPrefix) ++pszLine, ++pszPrefix;
    return *pszPrefix == 0;
}

// Counts its lines; the line "[Mod] wait" blocks until "[Mod] wake" has arrived; "[Mod]
// nest" logs once more from inside.
class RuleListener : public IKezLogCallback {
public:
    RuleListener() : m_hWoken(CreateEventW(0, 1, 0, 0)), m_hInside(CreateEventW(0, 1, 0, 0)) {}
    void OnLog(unsigned int, const wchar_t* pszLine) override {
        Bump(&m_nLines);
        if (host_check::SameText(pszLine, L"[Mod] wake")) SetEvent(m_hWoken);
        if (host_check::SameText(pszLine, L"[Mod] wait")) {
            SetEvent(m_hInside);
            WaitForSingleObject(m_hWoken, 0xFFFFFFFFu);
        }
        if (host_check::SameText(pszLine, L"[Mod] nest")) {
            int nBefore = Load(&m_nLines);
            __LogFunc(1, L"Inner", L"nested");
            Store(&m_bNestedInside, Load(&m_nLines) == nBefore + 1);
        }
    }
    int m_nLines = 0;
    bool m_bNestedInside = false;
    void* m_hWoken;
    void* m_hInside;
};

void WriterWaitsOnlyForDeliveryInProgress() {
    WriteCfg("tracelevel=1\r\n");
    struct {
        RuleListener low;  // receives the lines
        RuleListener high;
    } pair;
    Log_AddListener(&pair.low);
    auto wait = [] { __LogFunc(1, L"Mod", L"wait"); };
    Probe first(&wait);
    WaitForSingleObject(pair.low.m_hInside, 0xFFFFFFFFu);

    auto change = [&] { Log_AddListener(&pair.high); };
    Probe writer(&change);
    HOST_CHECK(writer.StaysBlocked());  // the delivery in progress holds it
    auto wake = [] { __LogFunc(1, L"Mod", L"wake"); };
    Probe waker(&wake);
    HOST_CHECK(waker.Finishes());  // a later delivery never waits for the writer
    HOST_CHECK(first.Finishes());
    HOST_CHECK(writer.Finishes());

    __LogFunc(1, L"Mod", L"nest");
    HOST_CHECK(pair.low.m_bNestedInside);
    HOST_CHECK(pair.low.m_nLines == 4);

    Log_DelListener(&pair.low);
    __LogFunc(1, L"Mod", L"after removal");
    HOST_CHECK(pair.low.m_nLines == 4);
    HOST_CHECK(pair.high.m_nLines == 1);
    Log_DelListener(&pair.high);
}

// Counts lines per thread and message; logs again from inside for every 50th.
const int kLoggers = 8;
const int kMessages = 1500;
class CountingListener : public IKezLogCallback {
public:
    int (*m_pCounts)[kMessages] = 0;
    int m_nNested = 0;
    int m_nMalformed = 0;
    void OnLog(unsigned int, const wchar_t* pszLine) override {
        if (Starts(pszLine, L"[Inner] ")) {
            Bump(&m_nNested);
            return;
        }
        // "[L<t>] <n>" written by hand: no scanf here.
        int t = -1, n = 0;
        if (Starts(pszLine, L"[L") && pszLine[2] >= L'0' && pszLine[2] < L'0' + kLoggers && pszLine[3] == L']') {
            t = pszLine[2] - L'0';
            const wchar_t* p = pszLine + 5;
            if (*p == 0) t = -1;
            for (; *p; ++p) {
                if (*p < L'0' || *p > L'9') t = -1;
                n = n * 10 + (*p - L'0');
            }
        }
        if (t < 0 || n >= kMessages) {
            Bump(&m_nMalformed);
            return;
        }
        Bump(&m_pCounts[t][n]);
        if (n % 50 == 0) __LogFunc(1, L"Inner", L"from %d", n);
    }
};

int g_aCounts[kLoggers][kMessages];

void EveryLineArrivesOnceUnderChanges() {
    // The last one stays registered; the two below it come and go.
    CountingListener listeners[3];
    for (CountingListener& l : listeners) l.m_pCounts = g_aCounts;
    WriteCfg("tracelevel=1\r\n");
    Log_AddListener(&listeners[2]);
    int nDone = 0;

    struct Logger {
        int t;
        int* pnDone;
        void operator()() {
            wchar_t szModule[] = {L'L', wchar_t(L'0' + t), 0};
            for (int n = 0; n < kMessages; ++n) __LogFunc(1, szModule, L"%d", n);
            Bump(pnDone);
        }
    } loggers[kLoggers];
    Probe* apLoggers[kLoggers];
    for (int t = 0; t < kLoggers; ++t) {
        loggers[t] = Logger{t, &nDone};
        apLoggers[t] = new Probe(&loggers[t]);
    }
    auto changes = [&] {
        for (unsigned n = 0; Load(&nDone) < kLoggers; ++n) {
            if (n % 3 == 0) Log_AddListener(&listeners[n / 3 % 2]);
            if (n % 3 == 1) Log_DelListener(&listeners[n / 3 % 2]);
            if (n % 3 == 2) {
                // Each lets every line pass, the nested ones too, also when keys of the two
                // files mix: a module that matches no entry takes the opposite of the last
                // entry, so the list that includes "L" must include "Inner" as well.
                WriteCfg(n % 2 ? "tracelevel=1\r\nfilter0=+L\r\nfilter1=+Inner\r\ncontent0=-zzz\r\n"
                               : "tracelevel=2\r\nfilter0=-Other\r\n");
                Log_AddListener(nullptr);
            }
        }
    };
    {
        Probe changer(&changes);
        for (Probe* p : apLoggers) delete p;  // each waits for its thread or fails
    }
    int nLost = 0, nTwice = 0, nNested = 0, nMalformed = 0;
    for (int t = 0; t < kLoggers; ++t)
        for (int n = 0; n < kMessages; ++n) {
            nLost += g_aCounts[t][n] < 1;
            nTwice += g_aCounts[t][n] > 1;
        }
    for (CountingListener& l : listeners) {
        nNested += l.m_nNested;
        nMalformed += l.m_nMalformed;
        Log_DelListener(&l);
    }
    HOST_CHECK(nLost == 0);
    HOST_CHECK(nTwice == 0);
    HOST_CHECK(nMalformed == 0);
    HOST_CHECK(nNested == kLoggers * (kMessages / 50));
}

}  // namespace

int main() {
    WriterWaitsOnlyForDeliveryInProgress();
    EveryLineArrivesOnceUnderChanges();
    remove("KezTraceCfg.ini");
    printf("%s\n", host_check::Failures() ? "gate rules: FAILED" : "gate rules: passed");
    return host_check::Failures() != 0;
}
