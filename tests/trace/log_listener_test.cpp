#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "blocking_probe.h"
#include "gated_listener.h"
#include "trace_log_fixture.h"

namespace {

using Texts = std::vector<std::wstring>;

TEST_F(TraceLogTest, LinesGoToTheLowestAddressOnly) {
    WriteTraceCfg("tracelevel=1\n");
    ListenerPair pair;
    Log_AddListener(&pair.High());
    Log_AddListener(&pair.Low());
    __LogFunc(1, L"Mod", L"to low");
    Log_DelListener(&pair.Low());
    __LogFunc(1, L"Mod", L"to high");
    Log_DelListener(&pair.High());
    __LogFunc(1, L"Mod", L"to nobody");
    EXPECT_EQ(pair.Low().Texts(), (Texts{L"[Mod] to low"}));
    EXPECT_EQ(pair.High().Texts(), (Texts{L"[Mod] to high"}));
}

TEST_F(TraceLogTest, NullListenerOnlyRereadsTheFile) {
    Configure("tracelevel=1\n");
    WriteTraceCfg("tracelevel=0\n");
    Log_AddListener(nullptr);
    Log_DelListener(nullptr);
    __LogFunc(1, L"Mod", L"above the new threshold");
    __LogFunc(0, L"Mod", L"still registered");
    EXPECT_EQ(m_listener.Texts(), (Texts{L"[Mod] still registered"}));
}

TEST_F(TraceLogTest, AddedTwiceRemovedOnceReceivesNothing) {
    Configure("tracelevel=1\n");
    Log_AddListener(&m_listener);
    Log_DelListener(&m_listener);
    __LogFunc(1, L"Mod", L"dropped");
    EXPECT_TRUE(m_listener.Lines().empty());
}

// Logs once more from inside its own OnLog; allowed, and delivered before the outer call
// returns.
class NestingListener : public RecordingListener {
public:
    void OnLog(unsigned int uLevel, const wchar_t* pszLine) override {
        RecordingListener::OnLog(uLevel, pszLine);
        if (std::wstring(pszLine).find(L"outer") == std::wstring::npos) return;
        size_t nBefore = Lines().size();
        __LogFunc(1, L"Inner", L"nested %d", 1);
        m_bNestedArrivedInside = Lines().size() == nBefore + 1;
    }
    bool m_bNestedArrivedInside = false;
};

TEST(TraceLogNestingTest, ListenerMayLogFromInsideOnLog) {
    WriteTraceCfg("tracelevel=1\n");
    NestingListener listener;
    Log_AddListener(&listener);
    BlockingProbe logging([&] { __LogFunc(1, L"Outer", L"outer line"); });
    ASSERT_TRUE(logging.Finishes());
    Log_DelListener(&listener);
    RemoveFile(kCfgName);
    EXPECT_EQ(listener.Texts(), (Texts{L"[Outer] outer line", L"[Inner] nested 1"}));
    EXPECT_TRUE(listener.m_bNestedArrivedInside);
}

// When Log_DelListener returns, no call into the listener is in progress or will start, so
// the host may destroy it at once while other threads go on logging.
TEST(TraceLogRemovalTest, DelListenerWaitsForDeliveryThenListenerMayBeDestroyed) {
    WriteTraceCfg("tracelevel=1\n");
    auto listener = std::make_unique<GatedListener>();
    Log_AddListener(listener.get());

    std::atomic<bool> bStop{false};
    std::vector<std::thread> loggers;
    for (int t = 0; t < 3; ++t)
        loggers.emplace_back([&] {
            // Unpaced: deliveries overlap all the time, and the removal still gets through.
            while (!bStop) __LogFunc(1, L"Mod", L"busy");
        });
    listener->WaitUntilInside();

    BlockingProbe removal([&] { Log_DelListener(listener.get()); });
    EXPECT_TRUE(removal.StaysBlocked());
    EXPECT_GT(listener->Inside(), 0);
    listener->Release();
    ASSERT_TRUE(removal.Finishes());
    const int nCalls = listener->Calls();
    EXPECT_EQ(listener->Inside(), 0);
    EXPECT_GT(nCalls, 0);
    listener.reset();  // any later call would be a use after free (caught by ASan)

    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    bStop = true;
    for (std::thread& t : loggers) t.join();
    RemoveFile(kCfgName);
    Log_AddListener(nullptr);
}

}  // namespace
