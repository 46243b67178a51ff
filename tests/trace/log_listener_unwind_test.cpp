// Every way out of OnLog ends its delivery: a listener that throws, a logging thread
// cancelled inside OnLog, and a child forked while a thread was inside OnLog leave the
// registry free for Log_AddListener and Log_DelListener.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "blocking_probe.h"
#include "gated_listener.h"
#include "trace_log_fixture.h"

#ifndef _WIN32
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Throws what it is given from OnLog.
class ThrowingListener : public IKezLogCallback {
public:
    explicit ThrowingListener(std::function<void()> toss) : m_toss(std::move(toss)) {}
    void OnLog(unsigned int, const wchar_t*) override { m_toss(); }

private:
    std::function<void()> m_toss;
};

#ifndef _WIN32
// A GNU host on Windows links its unwinder statically and cannot see the DLL's frames (see
// the README); the Microsoft-ABI build has its own test in tests/msvc.

// A stuck call would keep the probe's thread, and the program, alive for good: it ends the
// program as a failure instead.
void EndIfStuck(BlockingProbe& probe, const char* pszWhat) {
    if (probe.Finishes()) return;
    std::fprintf(stderr, "FAIL: %s never returns\n", pszWhat);
    std::_Exit(1);
}

// Log_DelListener and Log_AddListener both return (each waits for the registry's readers).
void ExpectRegistryFree(IKezLogCallback* pListener) {
    BlockingProbe removal([&] { Log_DelListener(pListener); });
    EndIfStuck(removal, "Log_DelListener");
    RecordingListener next;
    BlockingProbe addition([&] {
        Log_AddListener(&next);
        __LogFunc(1, L"Mod", L"after");
        Log_DelListener(&next);
    });
    EndIfStuck(addition, "Log_AddListener");
    EXPECT_EQ(next.Texts(), (std::vector<std::wstring>{L"[Mod] after"}));
}

TEST(TraceLogUnwindTest, ExceptionFromOnLogReachesTheCallerAndEndsTheDelivery) {
    struct Case {
        const char* name;
        std::function<void()> toss;
    };
    const Case cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }},
        {"runtime_error", [] { throw std::runtime_error("listener failed"); }},
        {"int", [] { throw 7; }},
    };
    WriteTraceCfg("tracelevel=1\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThrowingListener listener(c.toss);
        Log_AddListener(&listener);
        bool bCaught = false;
        try {
            __LogFunc(1, L"Mod", L"thrown %d", 1);
        } catch (...) {
            bCaught = true;
        }
        EXPECT_TRUE(bCaught) << "the exception goes on to the caller of __LogFunc";
        ExpectRegistryFree(&listener);
    }
    RemoveFile(kCfgName);
}

// Blocks inside OnLog at a cancellation point until cancelled.
class CancelledListener : public IKezLogCallback {
public:
    void OnLog(unsigned int, const wchar_t*) override {
        m_bInside = true;
        for (;;) pause();
    }
    std::atomic<bool> m_bInside{false};
};

TEST(TraceLogUnwindTest, ThreadCancelledInsideOnLogEndsTheDelivery) {
    WriteTraceCfg("tracelevel=1\n");
    CancelledListener listener;
    Log_AddListener(&listener);
    pthread_t logger;
    ASSERT_EQ(0, pthread_create(
                     &logger, nullptr,
                     [](void*) -> void* {
                         __LogFunc(1, L"Mod", L"never returns");
                         return nullptr;
                     },
                     nullptr));
    while (!listener.m_bInside) usleep(1000);
    ASSERT_EQ(0, pthread_cancel(logger));
    void* pResult = nullptr;
    ASSERT_EQ(0, pthread_join(logger, &pResult));
    EXPECT_EQ(pResult, PTHREAD_CANCELED);
    ExpectRegistryFree(&listener);
    RemoveFile(kCfgName);
}

// In a child forked while some thread is inside OnLog, the registry is free at once; the
// child exits 0 when it is, and is killed by its alarm when it hangs.
void ExpectChildRegistryFree(IKezLogCallback* pListener) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);
        Log_DelListener(pListener);
        RecordingListener next;
        Log_AddListener(&next);
        __LogFunc(1, L"Mod", L"in the child");
        Log_DelListener(&next);
        _exit(next.Texts() == std::vector<std::wstring>{L"[Mod] in the child"} ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status)) << "the child hung and its alarm ended it (status " << status << ")";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

TEST(TraceLogForkTest, ChildOfAProcessWithAThreadInsideOnLogUsesTheRegistry) {
    WriteTraceCfg("tracelevel=1\n");
    GatedListener listener;
    Log_AddListener(&listener);
    BlockingProbe logging([] { __LogFunc(1, L"Mod", L"held in the parent"); });
    listener.WaitUntilInside();
    ExpectChildRegistryFree(&listener);
    listener.Release();
    ASSERT_TRUE(logging.Finishes());
    Log_DelListener(&listener);
    RemoveFile(kCfgName);
}

// Forks from inside its own OnLog; the child leaves OnLog, then uses the registry.
class ForkingListener : public IKezLogCallback {
public:
    void OnLog(unsigned int, const wchar_t*) override {
        m_child = fork();
        if (m_child == 0) alarm(20);
    }
    pid_t m_child = -1;
};

TEST(TraceLogForkTest, ChildForkedFromInsideOnLogUsesTheRegistryAfterOnLog) {
    WriteTraceCfg("tracelevel=1\n");
    ForkingListener listener;
    Log_AddListener(&listener);
    __LogFunc(1, L"Mod", L"forks");
    if (listener.m_child == 0) {
        Log_DelListener(&listener);
        RecordingListener next;
        Log_AddListener(&next);
        __LogFunc(1, L"Mod", L"in the child");
        Log_DelListener(&next);
        _exit(next.Texts() == std::vector<std::wstring>{L"[Mod] in the child"} ? 0 : 3);
    }
    ASSERT_GT(listener.m_child, 0);
    int status = 0;
    ASSERT_EQ(listener.m_child, waitpid(listener.m_child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status)) << "the child hung and its alarm ended it (status " << status << ")";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    Log_DelListener(&listener);
    RemoveFile(kCfgName);
}
#endif

}  // namespace
