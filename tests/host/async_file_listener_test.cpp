#include "host/async_file_listener.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <type_traits>

#include "host/async_file_sink.h"
#include "host/file_listener.h"
#include "listener_test_support.h"

// Hosts written against the earlier names still compile.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
static_assert(std::is_same_v<kez::host::AsyncFileSink, kez::host::AsyncFileListener>);
static_assert(std::is_same_v<kez::host::AsyncFileSinkOptions, kez::host::AsyncFileListenerOptions>);
#pragma GCC diagnostic pop

namespace {

using kez::host::AsyncFileListener;
using kez::host::AsyncFileListenerOptions;
using kez::host::QueueFullPolicy;
namespace fs = std::filesystem;

std::string LogName() { return "async-" + TestName() + ".log"; }

std::unique_ptr<AsyncFileListener> OpenOrFail(const fs::path& path, const AsyncFileListenerOptions& options) {
    auto opened = AsyncFileListener::Open(path, options);
    EXPECT_TRUE(opened) << opened.error;
    return std::move(opened.listener);
}

// The file's lines and those of its numbered rotations, oldest first.
std::vector<std::string> AllLines(const fs::path& path, unsigned int kept) {
    std::vector<std::string> lines;
    for (unsigned int i = kept; i >= 1; --i) {
        const fs::path rotated = kez::host::FileListener::RotatedPath(path, i);
        if (fs::exists(rotated)) {
            for (auto& line : SplitLines(ReadFileBytes(rotated))) {
                lines.push_back(std::move(line));
            }
        }
    }
    for (auto& line : SplitLines(ReadFileBytes(path))) {
        lines.push_back(std::move(line));
    }
    return lines;
}

TEST(AsyncFileListener, OpenFailureIsAResult) {
    kez::host::AsyncFileListenerOptions options;
    options.file.createFolders = false;
    auto opened = AsyncFileListener::Open(fs::current_path() / "no-such-dir" / "trace.log", options);
    EXPECT_FALSE(opened);
    EXPECT_NE(opened.error.find("trace.log"), std::string::npos) << opened.error;
}

struct WaitCase {
    const char* name;
    size_t queueLines;
    uint64_t maxBytes;  // 0: no rotation
    bool flushEveryLine;
};

class AsyncFileListenerWaiting : public ::testing::TestWithParam<WaitCase> {};

// Many threads against a small queue: every line arrives, whole, once, in each thread's
// order, with the logging thread's id, through rotations too.
TEST_P(AsyncFileListenerWaiting, LosesNothingFromManyThreads) {
    const WaitCase& c = GetParam();
    const fs::path path = FreshPath(LogName());
    AsyncFileListenerOptions options;
    options.queueLines = c.queueLines;
    options.whenFull = QueueFullPolicy::Wait;
    options.file.maxBytes = c.maxBytes;
    options.file.keptFiles = 1000;
    options.file.flushEveryLine = c.flushEveryLine;
    auto sink = OpenOrFail(path, options);
    ASSERT_NE(sink, nullptr);
    constexpr int kThreads = 8, kLines = 1500;
    RunWriters(kThreads, kLines, [&](const wchar_t* line) { sink->OnLog(KEZ_LEVEL_DETAIL, line); });
    sink->Close();
    EXPECT_EQ(sink->DroppedLines(), 0u);
    EXPECT_EQ(sink->AcceptedLines(), static_cast<uint64_t>(kThreads * kLines));
    const auto lines = AllLines(path, options.file.keptFiles);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    ExpectWriterLines(lines, kThreads, kLines, true);
    if (c.maxBytes != 0) {
        EXPECT_TRUE(fs::exists(kez::host::FileListener::RotatedPath(path, 2))) << "never rotated";
        for (unsigned int i = 1; fs::exists(kez::host::FileListener::RotatedPath(path, i)); ++i) {
            EXPECT_LE(fs::file_size(kez::host::FileListener::RotatedPath(path, i)), c.maxBytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AsyncFileListenerWaiting,
                         ::testing::Values(WaitCase{"QueueOfOne", 1, 0, true}, WaitCase{"SmallQueue", 16, 0, false},
                                           WaitCase{"Rotating", 64, 64 * 1024, true}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// Dropped lines are counted exactly: what was offered is what was written plus what was
// dropped, and the notices in the file add up to the drops.
TEST(AsyncFileListener, DropPolicyCountsEveryDroppedLineInTheFile) {
    const fs::path path = FreshPath(LogName());
    AsyncFileListenerOptions options;
    options.queueLines = 2;
    options.whenFull = QueueFullPolicy::Drop;
    options.file.maxBytes = 0;
    options.file.flushEveryLine = true;  // a slow writer, so that the queue does fill
    auto sink = OpenOrFail(path, options);
    ASSERT_NE(sink, nullptr);
    constexpr int kThreads = 8, kLines = 3000;
    RunWriters(kThreads, kLines, [&](const wchar_t* line) { sink->OnLog(KEZ_LEVEL_INFO, line); });
    sink->Close();
    const uint64_t accepted = sink->AcceptedLines();
    const uint64_t dropped = sink->DroppedLines();
    EXPECT_EQ(accepted + dropped, static_cast<uint64_t>(kThreads * kLines));
    ASSERT_GT(dropped, 0u) << "the queue never filled; nothing to count";

    uint64_t noticed = 0, written = 0;
    bool lastWasNotice = false;
    std::map<int, int> lastNumber;  // per thread: each line at most once, in order
    for (const std::string& line : SplitLines(ReadFileBytes(path))) {
        ParsedLine parsed;
        ASSERT_TRUE(ParseLine(line, parsed)) << line;
        unsigned long long count = 0;
        char unit[8] = {};
        if (std::sscanf(parsed.text.c_str(), "[KezTrace2Host] %llu %7s dropped: the log queue was full", &count,
                        unit) == 2) {
            EXPECT_EQ(parsed.level, "WARNING");
            EXPECT_EQ(std::string(unit), count == 1 ? "line" : "lines");
            EXPECT_FALSE(lastWasNotice) << "two notices in a row";
            noticed += count;
            lastWasNotice = true;
            continue;
        }
        lastWasNotice = false;
        int t = -1, n = -1;
        ASSERT_EQ(std::sscanf(parsed.text.c_str(), "[Load] t=%d n=%d", &t, &n), 2) << line;
        auto last = lastNumber.find(t);
        if (last != lastNumber.end()) {
            EXPECT_GT(n, last->second) << line;
        }
        lastNumber[t] = n;
        ++written;
    }
    EXPECT_EQ(written, accepted);
    EXPECT_EQ(noticed, dropped);
}

// Close (or the destructor) returns only when every accepted line is in the file, however
// far behind the writer was; later lines are counted as dropped, not written.
TEST(AsyncFileListener, ShutdownWritesEveryAcceptedLine) {
    for (bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "destructor" : "Close");
        const fs::path path = FreshPath(LogName() + (byDestructor ? ".d" : ".c"));
        AsyncFileListenerOptions options;
        options.queueLines = 50000;
        options.file.flushEveryLine = false;
        auto sink = OpenOrFail(path, options);
        ASSERT_NE(sink, nullptr);
        constexpr int kLines = 40000;
        RunWriters(1, kLines, [&](const wchar_t* line) { sink->OnLog(KEZ_LEVEL_INFO, line); });
        if (byDestructor) {
            sink.reset();
        } else {
            sink->Close();
            sink->OnLog(KEZ_LEVEL_INFO, L"[Load] after close");
            sink->Close();
            EXPECT_EQ(sink->DroppedLines(), 1u);
            EXPECT_EQ(sink->AcceptedLines(), static_cast<uint64_t>(kLines));
        }
        const auto lines = SplitLines(ReadFileBytes(path));
        EXPECT_EQ(lines.size(), static_cast<size_t>(kLines));
        ExpectWriterLines(lines, 1, kLines, true);
    }
}

TEST(AsyncFileListener, FlushReturnsWithTheLinesInTheFile) {
    const fs::path path = FreshPath(LogName());
    AsyncFileListenerOptions options;
    options.file.flushEveryLine = false;
    auto sink = OpenOrFail(path, options);
    ASSERT_NE(sink, nullptr);
    for (int round = 1; round <= 3; ++round) {
        for (int i = 0; i < 100; ++i) {
            sink->OnLog(KEZ_LEVEL_INFO, L"[Load] line");
        }
        sink->Flush();
        EXPECT_EQ(SplitLines(ReadFileBytes(path)).size(), static_cast<size_t>(round * 100));
    }
    sink->Close();
    sink->Flush();  // after Close: returns at once
}

// The queue file is there while the sink is open, crash-safe by default, and goes at Close;
// in memory there is none. A queue file that cannot be made leaves a working sink that says
// it is not crash-safe, and why.
TEST(AsyncFileListener, QueueFileLivesWhileTheSinkIsOpen) {
    const fs::path path = FreshPath(LogName());
    const fs::path queue = kez::host::QueuePath(path);
    for (bool crashSafe : {true, false}) {
        SCOPED_TRACE(crashSafe ? "crash-safe" : "in memory");
        AsyncFileListenerOptions options;
        options.crashSafe = crashSafe;
        auto sink = OpenOrFail(path, options);
        ASSERT_NE(sink, nullptr);
        EXPECT_EQ(sink->CrashSafe(), crashSafe);
        EXPECT_EQ(fs::exists(queue), crashSafe);
        sink->OnLog(KEZ_LEVEL_INFO, L"[Load] line");
        sink->Close();
        EXPECT_FALSE(fs::exists(queue));
        EXPECT_EQ(sink->RecoveredLines(), 0u);
    }
    EXPECT_EQ(SplitLines(ReadFileBytes(path)).size(), 2u);

    fs::create_directory(queue);  // in the way of the queue file, and not to be removed
    std::ofstream(queue / "keep") << "x";
    auto opened = AsyncFileListener::Open(path);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened.listener->CrashSafe());
    EXPECT_NE(opened.error.find("-queue"), std::string::npos) << opened.error;
    opened.listener->OnLog(KEZ_LEVEL_INFO, L"[Load] line");
    opened.listener->Close();
    EXPECT_EQ(SplitLines(ReadFileBytes(path)).size(), 3u);
    fs::remove_all(queue);
}

// A second sink on a log whose queue a live sink holds neither recovers from that queue nor
// replaces it: it keeps its own queue in memory, and both sinks' lines arrive.
TEST(AsyncFileListener, ASecondSinkLeavesTheFirstOnesQueueAlone) {
    const fs::path path = FreshPath(LogName());
    auto first = OpenOrFail(path, {});
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->CrashSafe());
    first->OnLog(KEZ_LEVEL_INFO, L"[Load] t=0 n=0 x");
    auto second = AsyncFileListener::Open(path);
    ASSERT_TRUE(second) << second.error;
    EXPECT_FALSE(second.listener->CrashSafe());
    EXPECT_NE(second.error.find("in use"), std::string::npos) << second.error;
    EXPECT_EQ(second.listener->RecoveredLines(), 0u);
    second.listener->OnLog(KEZ_LEVEL_INFO, L"[Load] t=1 n=0 y");
    second.listener->Close();
    first->OnLog(KEZ_LEVEL_INFO, L"[Load] t=0 n=1 x");
    first->Close();
    EXPECT_FALSE(fs::exists(kez::host::QueuePath(path)));
    EXPECT_EQ(SplitLines(ReadFileBytes(path)).size(), 3u);
}

// A queue file that is empty, cut short or not one at all holds nothing to recover: it is
// removed, and the log is left as it was.
TEST(AsyncFileListener, RecoveryIgnoresWhatIsNoQueue) {
    const fs::path path = FreshPath(LogName());
    for (const std::string& content : {std::string(), std::string("KezQueue"), std::string(8192, 'x')}) {
        {
            std::ofstream log(path, std::ios::binary | std::ios::trunc);
            log << "2026-03-01T14:05:09.042Z INFO    4711 [Load] kept\n";
            std::ofstream queue(kez::host::QueuePath(path), std::ios::binary | std::ios::trunc);
            queue << content;
        }
        const kez::host::QueueRecovery recovery = kez::host::RecoverQueue(path);
        EXPECT_EQ(recovery.recoveredLines, 0u);
        EXPECT_EQ(recovery.error, "");
        EXPECT_FALSE(fs::exists(kez::host::QueuePath(path)));
        EXPECT_EQ(SplitLines(ReadFileBytes(path)).size(), 1u);
    }
}

}  // namespace
