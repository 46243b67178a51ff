// The Microsoft-ABI DLL, from a host without a C++ runtime: an exception raised in OnLog
// passes the library's frames to the host's handler (a C++ throw of such a host is the same
// structured exception underneath), and the delivery it left has ended, so
// Log_DelListener and Log_AddListener return.
#include "host_check.h"
#include "host_crt.h"
#include "trace/trace_log.h"

extern "C" {
__declspec(dllimport) void* __stdcall CreateThread(void* pSecurity, size_t nStackSize,
                                                   unsigned long(__stdcall* pRoutine)(void*), void* pParam,
                                                   unsigned long dwFlags, unsigned long* pdwThreadId);
__declspec(dllimport) unsigned long __stdcall WaitForSingleObject(void* hObject, unsigned long dwMilliseconds);
__declspec(dllimport) int __stdcall CloseHandle(void* hObject);
__declspec(dllimport) void __stdcall RaiseException(unsigned long dwCode, unsigned long dwFlags, unsigned long nArgs,
                                                    const unsigned long* pArgs);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int uCode);
}

namespace {

const unsigned long kProceedsWithin = 20000;  // ms a call that should return may take
// The code of a C++ exception of the Microsoft ABI, and one of our own.
const unsigned long kCxxExceptionCode = 0xE06D7363u;
const unsigned long kOwnExceptionCode = 0xE0004B5Au;
const int kExecuteHandler = 1;

class RaisingListener : public IKezLogCallback {
public:
    explicit RaisingListener(unsigned long dwCode) : m_dwCode(dwCode) {}
    void OnLog(unsigned int, const wchar_t*) override {
        ++m_nCalls;
        RaiseException(m_dwCode, 0, 0, 0);
    }
    unsigned long m_dwCode;
    int m_nCalls = 0;
};

class CountingListener : public IKezLogCallback {
public:
    void OnLog(unsigned int, const wchar_t*) override { ++m_nCalls; }
    int m_nCalls = 0;
};

// Runs the call on a thread of its own; a call that does not return ends the program.
template <typename F>
void MustReturn(F call, const char* pszWhat) {
    struct Run {
        static unsigned long __stdcall Thread(void* p) {
            (*static_cast<F*>(p))();
            return 0;
        }
    };
    void* hThread = CreateThread(0, 0, &Run::Thread, &call, 0, 0);
    if (WaitForSingleObject(hThread, kProceedsWithin) != 0) {
        printf("FAIL: %s never returns\n", pszWhat);
        ExitProcess(1);
    }
    CloseHandle(hThread);
}

// Which exception reached the host's handler around __LogFunc; 0 for none.
unsigned long LogCatching() {
    unsigned long dwCaught = 0;
    __try {
        __LogFunc(1, L"Mod", L"raises %d", 1);
    } __except (kExecuteHandler) {
        dwCaught = 1;
    }
    return dwCaught;
}

void RaisedExceptionEndsTheDelivery(unsigned long dwCode) {
    RaisingListener raising(dwCode);
    Log_AddListener(&raising);
    HOST_CHECK(LogCatching() == 1);
    HOST_CHECK(raising.m_nCalls == 1);
    MustReturn([&] { Log_DelListener(&raising); }, "Log_DelListener");
    CountingListener next;
    MustReturn(
        [&] {
            Log_AddListener(&next);
            __LogFunc(1, L"Mod", L"after");
            Log_DelListener(&next);
        },
        "Log_AddListener");
    HOST_CHECK(next.m_nCalls == 1);
}

}  // namespace

int main() {
    HostFile* pFile = fopen("KezTraceCfg.ini", "wb");
    fputs("[Log]\r\ntracelevel=1\r\n", pFile);
    fclose(pFile);
    const unsigned long adwCodes[] = {kCxxExceptionCode, kOwnExceptionCode};
    for (unsigned long dwCode : adwCodes) RaisedExceptionEndsTheDelivery(dwCode);
    remove("KezTraceCfg.ini");
    printf("%s\n", host_check::Failures() ? "listener unwind: FAILED" : "listener unwind: passed");
    return host_check::Failures() != 0;
}
