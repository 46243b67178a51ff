// Several threads log while listeners come and go and the configuration file is rewritten
// and reread: nothing deadlocks, and every line that arrives is one that was logged, whole.
#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "blocking_probe.h"
#include "trace_log_fixture.h"

namespace {

const int kLoggers = 4;
const int kMessagesPerLogger = 3000;  // at least this many each, numbered modulo this
const int kMinReloads = 20;
const int kMinListenerChanges = 200;

std::wstring Payload(int nThread, int i) { return std::wstring(size_t(1 + (i * 7 + nThread) % 90), L'a' + wchar_t(nThread)); }

// The line that message i of thread t must arrive as.
std::wstring ExpectedLine(int nThread, int i) {
    return L"[Stress" + std::to_wstring(nThread) + L"] message " + std::to_wstring(i) + L" of thread " +
           std::to_wstring(nThread) + L": " + Payload(nThread, i);
}

// Checks every line against the message it claims to be; sometimes logs again from inside.
class CheckingListener : public IKezLogCallback {
public:
    void OnLog(unsigned int uLevel, const wchar_t* pszLine) override {
        ++m_nLines;
        int nThread = -1, i = -1;
        if (std::swscanf(pszLine, L"[Stress%d] message %d", &nThread, &i) == 2 && uLevel == 1 &&
            nThread >= 0 && nThread < kLoggers && i >= 0 && i < kMessagesPerLogger &&
            ExpectedLine(nThread, i) == pszLine) {
            if (i % 97 == 0) __LogFunc(1, L"Nested", L"from %d", i);
            return;
        }
        if (std::wstring(pszLine).rfind(L"[Nested] from ", 0) == 0 && uLevel == 1) return;
        ++m_nMalformed;
    }
    std::atomic<int> m_nLines{0};
    std::atomic<int> m_nMalformed{0};
};

const char* const kConfigs[] = {
    "tracelevel=1\n",
    "tracelevel=1\nfilter0=+Stress\nfilter1=+Nested\n",
    "tracelevel=1\nfilter0=-Stress1\ncontent0=-message 1\n",
    "tracelevel=0\n",
    "tracelevel=3\ncontent0=+thread 2\ncontent1=+from\n",
};

TEST(TraceLogStressTest, LoggingWhileListenersChangeAndFileIsReread) {
    WriteTraceCfg(kConfigs[0]);
    CheckingListener listeners[3];
    Log_AddListener(&listeners[1]);
    std::atomic<int> nLoggersDone{0};
    std::atomic<int> nReloads{0};
    std::atomic<int> nListenerChanges{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < kLoggers; ++t)
        threads.emplace_back([&, t] {
            const std::wstring module = L"Stress" + std::to_wstring(t);
            // Until the other threads have had their share of changes, however fast or slow
            // this build runs.
            for (int n = 0; n < kMessagesPerLogger || nReloads < kMinReloads || nListenerChanges < kMinListenerChanges;
                 ++n) {
                const int i = n % kMessagesPerLogger;
                const std::wstring payload = Payload(t, i);
                __LogFunc(1, module.c_str(), L"message %d of thread %u: %s", i, unsigned(t), payload.c_str());
            }
            ++nLoggersDone;
        });
    threads.emplace_back([&] {  // listeners come and go
        std::mt19937 random(1);
        while (nLoggersDone < kLoggers) {
            CheckingListener* p = &listeners[random() % 3];
            if (random() % 2)
                Log_AddListener(p);
            else
                Log_DelListener(p);
            ++nListenerChanges;
            std::this_thread::yield();
        }
    });
    threads.emplace_back([&] {  // the file is rewritten and reread
        for (int n = 0; nLoggersDone < kLoggers; ++n) {
            WriteTraceCfg(kConfigs[n % 5]);
            Log_AddListener(nullptr);
            ++nReloads;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    BlockingProbe joined([&] {
        for (std::thread& t : threads) t.join();
    });
    ASSERT_TRUE(joined.Finishes()) << "deadlock";

    int nLines = 0;
    for (CheckingListener& l : listeners) {
        EXPECT_EQ(l.m_nMalformed, 0);
        nLines += l.m_nLines;
    }
    EXPECT_GT(nLines, 0);

    // Whatever the threads left behind, the log still works.
    WriteTraceCfg(kConfigs[0]);
    for (CheckingListener& l : listeners) Log_DelListener(&l);
    Log_AddListener(&listeners[0]);
    const int nBefore = listeners[0].m_nLines;
    __LogFunc(1, L"Stress0", L"message %d of thread %u: %s", 5, 0u, Payload(0, 5).c_str());
    EXPECT_EQ(listeners[0].m_nLines, nBefore + 1);
    EXPECT_EQ(listeners[0].m_nMalformed, 0);
    Log_DelListener(&listeners[0]);
    RemoveFile(kCfgName);
    Log_AddListener(nullptr);
}

}  // namespace
