#include "host/config_watcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "cfg_file.h"
#include "recording_listener.h"
#include "host/platform/directory_watch.h"

namespace {

using kez::host::ConfigWatcher;
using kez::host::ConfigWatcherOptions;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kPatience = 20s;  // a reload that does not come within this is a failure

struct WatchCase {
    const char* name;
    bool forcePolling;
};

class ConfigWatcherTest : public ::testing::TestWithParam<WatchCase> {
protected:
    void SetUp() override {
        WriteTraceConfig("[Log]\ntracelevel=1\n");
        Log_AddListener(&m_oCapture);  // reads tracelevel=1
    }
    void TearDown() override {
        Log_DelListener(&m_oCapture);
        RemoveTraceConfig();
    }

    ConfigWatcherOptions Options() const {
        ConfigWatcherOptions options;
        options.forcePolling = GetParam().forcePolling;
        options.settle = 100ms;
        options.pollInterval = GetParam().forcePolling ? 50ms : 1000ms;
        return options;
    }

    // Which of the levels 0 to 5 pass the library's threshold now.
    std::vector<unsigned int> PassingLevels() {
        m_oCapture.Take();
        for (unsigned int level = 0; level <= 5; ++level) {
            __LogFunc(level, L"Cfg", L"level %u", level);
        }
        std::vector<unsigned int> levels;
        for (auto& line : m_oCapture.Take()) {
            levels.push_back(line.uLevel);
        }
        return levels;
    }

    // Long enough for a second reload of the same save to have shown up.
    void Quiet() const { std::this_thread::sleep_for(5 * (Options().settle + Options().pollInterval / 4)); }

    RecordingListener m_oCapture;
};

TEST_P(ConfigWatcherTest, EditingTheFileRaisesAndLowersTheThreshold) {
    ConfigWatcher watcher(Options());
    EXPECT_EQ(fs::canonical(watcher.File()), fs::canonical(fs::current_path() / "KezTraceCfg.ini"))
        << "not the file beside the executable";
    if (!GetParam().forcePolling) {
        EXPECT_TRUE(watcher.UsesNotification());
    }
    EXPECT_EQ(PassingLevels(), (std::vector<unsigned int>{0, 1}));

    WriteTraceConfig("[Log]\ntracelevel=4\n");
    ASSERT_TRUE(watcher.WaitForReloads(1, kPatience));
    EXPECT_EQ(PassingLevels(), (std::vector<unsigned int>{0, 1, 2, 3, 4}));

    WriteTraceConfig("[Log]\ntracelevel=0\n");
    ASSERT_TRUE(watcher.WaitForReloads(2, kPatience));
    EXPECT_EQ(PassingLevels(), (std::vector<unsigned int>{0}));

    // Removing the file is a change too: the library then reads the level of a missing file.
    WriteTraceConfig("[Log]\ntracelevel=3\n");
    ASSERT_TRUE(watcher.WaitForReloads(3, kPatience));
    RemoveTraceConfig();
    ASSERT_TRUE(watcher.WaitForReloads(4, kPatience));
    EXPECT_EQ(PassingLevels(), (std::vector<unsigned int>{0}));
    Quiet();
    EXPECT_EQ(watcher.ReloadCount(), 4u);
}

// A save made of several writes, or written elsewhere and renamed over the file, is one
// reload, made once the save is complete.
TEST_P(ConfigWatcherTest, OneSaveInSeveralStepsReloadsOnce) {
    // The pauses between the steps must stay below the settle time also on a loaded machine,
    // where a sleep of 15 ms can take many times that.
    ConfigWatcherOptions options = Options();
    options.settle = 1s;
    ConfigWatcher watcher(options);
    {
        std::ofstream out("KezTraceCfg.ini", std::ios::binary | std::ios::trunc);
        out << "[Log]\ntrace" << std::flush;
        std::this_thread::sleep_for(15ms);
        out << "lev" << std::flush;
        std::this_thread::sleep_for(15ms);
        out << "el=3\n" << std::flush;
    }
    ASSERT_TRUE(watcher.WaitForReloads(1, kPatience));
    EXPECT_EQ(PassingLevels(), (std::vector<unsigned int>{0, 1, 2, 3}));

    std::ofstream("KezTraceCfg.ini.new", std::ios::binary) << "[Log]\ntracelevel=2\n";
    std::error_code error;
    fs::rename("KezTraceCfg.ini.new", "KezTraceCfg.ini", error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_TRUE(watcher.WaitForReloads(2, kPatience));
    EXPECT_EQ(PassingLevels(), (std::vector<unsigned int>{0, 1, 2}));
    std::this_thread::sleep_for(2 * options.settle);
    EXPECT_EQ(watcher.ReloadCount(), 2u);
}

// Starting, saving unchanged content and touching other files reload nothing; after Stop
// nothing reloads any more.
TEST_P(ConfigWatcherTest, NoReloadWithoutAChangeOrAfterStop) {
    int reloads = 0;
    ConfigWatcherOptions options = Options();
    options.reload = [&reloads] { ++reloads; };
    ConfigWatcher watcher(options);
    WriteTraceConfig("[Log]\ntracelevel=1\n");
    std::ofstream("unrelated.txt") << "x";
    Quiet();
    EXPECT_EQ(watcher.ReloadCount(), 0u);

    WriteTraceConfig("[Log]\ntracelevel=2\n");
    ASSERT_TRUE(watcher.WaitForReloads(1, kPatience));
    watcher.Stop();
    watcher.Stop();
    WriteTraceConfig("[Log]\ntracelevel=5\n");
    Quiet();
    EXPECT_EQ(watcher.ReloadCount(), 1u);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(PassingLevels(), (std::vector<unsigned int>{0, 1})) << "the library was reloaded";
    std::remove("unrelated.txt");
}

// A log file written beside the configuration all the time: the watcher neither reloads
// before the save has had its settle time nor waits for the directory to fall quiet.
TEST_P(ConfigWatcherTest, BusyNeighbourNeitherHurriesNorStarvesTheReload) {
    ConfigWatcherOptions options = Options();
    options.settle = 400ms;
    ConfigWatcher watcher(options);
    std::atomic<bool> stop{false};
    std::thread neighbour([&stop] {
        std::ofstream log("neighbour.log", std::ios::binary | std::ios::trunc);
        while (!stop) {
            log << "a line of a busy log\n" << std::flush;
            std::this_thread::sleep_for(1ms);
        }
    });
    std::this_thread::sleep_for(100ms);
    WriteTraceConfig("[Log]\ntracelevel=3\n");
    const bool early = watcher.WaitForReloads(1, 300ms);
    const bool reloaded = watcher.WaitForReloads(1, kPatience);
    stop = true;
    neighbour.join();
    std::remove("neighbour.log");
    EXPECT_FALSE(early) << "reloaded before the settle time had passed";
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(PassingLevels(), (std::vector<unsigned int>{0, 1, 2, 3}));
}

// The library reads a file of any size, so the watcher must notice edits of one too.
TEST_P(ConfigWatcherTest, LargeFileIsReloaded) {
    ConfigWatcher watcher(Options());
    WriteTraceConfig("[Log]\ntracelevel=4\n" + std::string(2 << 20, ';') + "\n");
    ASSERT_TRUE(watcher.WaitForReloads(1, kPatience));
    EXPECT_EQ(PassingLevels(), (std::vector<unsigned int>{0, 1, 2, 3, 4}));
}

#if !defined(_WIN32)
// A FIFO in the file's place is a missing file, as for the library: never opened, so the
// watch does not wait for a writer.
TEST_P(ConfigWatcherTest, FifoIsAMissingFile) {
    ConfigWatcher watcher(Options());
    RemoveTraceConfig();
    ASSERT_EQ(mkfifo("KezTraceCfg.ini", 0600), 0) << std::strerror(errno);
    const bool reloaded = watcher.WaitForReloads(1, kPatience);
    if (!reloaded) {
        // Let a blocked reader go, so that the watcher can stop.
        int fd = open("KezTraceCfg.ini", O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
    }
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(PassingLevels(), (std::vector<unsigned int>{0}));
}
#endif

INSTANTIATE_TEST_SUITE_P(Watch, ConfigWatcherTest,
                         ::testing::Values(WatchCase{"Notification", false}, WatchCase{"Polling", true}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST(DirectoryWatch, WakeEndsAWaitAndEveryLaterOne) {
    auto watch = kez::host::DirectoryWatch::Create(fs::current_path(), "KezTraceCfg.ini");
    if (!watch) {
        GTEST_SKIP() << "no change notification here";
    }
    std::thread waker([&] {
        std::this_thread::sleep_for(50ms);
        watch->Wake();
    });
    EXPECT_EQ(watch->Wait(60s), kez::host::DirectoryWatch::Event::Woken);
    waker.join();
    EXPECT_EQ(watch->Wait(60s), kez::host::DirectoryWatch::Event::Woken);
}

}  // namespace
