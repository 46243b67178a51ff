// Not a test: delivers 1000 lines and 100 scopes with both filter lists in use, between two
// named events that mark the span in Wine's server trace. kernel_calls.sh counts the wait
// and event requests in between.
#include <fstream>
#include <string>

#include "trace/trace_log.h"

extern "C" __declspec(dllimport) void* __stdcall CreateEventW(void*, int, int, const wchar_t*);
extern "C" __declspec(dllimport) int __stdcall CloseHandle(void*);
extern "C" __declspec(dllimport) unsigned long __stdcall GetModuleFileNameW(void*, wchar_t*, unsigned long);

namespace {

class CountingListener : public IKezLogCallback {
public:
    void OnLog(unsigned int, const wchar_t*) override { ++m_nLines; }
    int m_nLines = 0;
};

void Mark(const wchar_t* pszName) { CloseHandle(CreateEventW(nullptr, 1, 0, pszName)); }

}  // namespace

int main() {
    wchar_t szExe[1024] = {};
    GetModuleFileNameW(nullptr, szExe, 1024);
    std::wstring dir(szExe);
    dir = dir.substr(0, dir.rfind(L'\\') + 1);
    std::ofstream(std::string(dir.begin(), dir.end()) + "KezTraceCfg.ini")
        << "[Log]\ntracelevel=3\nfilter0=-Video\nfilter1=+Audio\ncontent0=-secret\ncontent1=+frame\ncontent2=+ing\n";
    CountingListener listener;
    Log_AddListener(&listener);

    Mark(L"KezKernelCallsBegin");
    for (int i = 0; i < 1000; ++i) __LogFunc(1, L"AudioEngine", L"frame %d of stream %s", i, L"cam");
    Mark(L"KezKernelCallsLines");
    for (int i = 0; i < 100; ++i) LogEnterFunction scope(L"AudioEngine", KEZ_LEVEL_ERROR, L"Decoding");
    Mark(L"KezKernelCallsEnd");

    Log_DelListener(&listener);
    return listener.m_nLines == 1200 ? 0 : 1;
}
