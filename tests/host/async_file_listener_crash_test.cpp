// Lines that survive the process: a child process logs from several threads through a sink
// with default options and dies at a random moment in each way a process can die; then every
// line whose OnLog had returned must be in the log exactly once, whole, the recovered ones
// marked, and nothing else.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/async_file_listener.h"
#include "listener_test_support.h"

#if defined(_WIN32)
#include <process.h>
extern "C" {
__declspec(dllimport) unsigned long __stdcall WaitForSingleObject(void* handle, unsigned long milliseconds);
__declspec(dllimport) int __stdcall GetExitCodeProcess(void* process, unsigned long* code);
__declspec(dllimport) int __stdcall TerminateProcess(void* process, unsigned int exitCode);
__declspec(dllimport) int __stdcall CloseHandle(void* handle);
}
#else
#include <sys/wait.h>
#endif

namespace {

namespace fs = std::filesystem;
using kez::host::AsyncFileListener;

constexpr int kThreads = 4;
constexpr int kLines = 1500;

struct Death {
    const char* way;
    int runs;
};

// What the child said about itself, and its exit status.
struct ChildRun {
    int status = 0;
    std::string err;
};

ChildRun RunChild(const fs::path& log, const char* way, uint64_t dieAfter, uint64_t maxBytes) {
    const std::vector<std::string> arguments = {log.u8string(),           way,
                                                std::to_string(kThreads), std::to_string(kLines),
                                                std::to_string(dieAfter), std::to_string(maxBytes)};
    ChildRun run;
#if defined(_WIN32)
    // Started and waited for directly, with a time limit. A process that ends through the
    // runtime (abort, _exit) runs the threads' clean-up after the system has stopped the
    // other threads, and that clean-up can wait for ever for a lock one of them held (seen
    // about once in forty runs under the emulator). The lines must be there all the same:
    // such a child is ended here, as a user would, and its log checked like the others.
    std::vector<const char*> argv = {KEZ_CRASH_CHILD_FILE};
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);
    void* process = reinterpret_cast<void*>(_spawnv(_P_NOWAIT, KEZ_CRASH_CHILD_FILE, argv.data()));
    if (process == reinterpret_cast<void*>(static_cast<intptr_t>(-1))) {
        run.status = 2;
        run.err = "cannot start the child";
        return run;
    }
    unsigned long code = 0;
    if (WaitForSingleObject(process, 5000) != 0) {
        TerminateProcess(process, 97);
        WaitForSingleObject(process, 5000);
        std::fprintf(stderr, "the child hung on its way out after line %llu; ended it\n",
                     static_cast<unsigned long long>(dieAfter));
        code = 97;
    } else {
        GetExitCodeProcess(process, &code);
    }
    CloseHandle(process);
    run.status = static_cast<int>(code);
#else
    std::string command = "./" KEZ_CRASH_CHILD_FILE;
    for (const std::string& argument : arguments) {
        command += " " + argument;
    }
    run.status = std::system((command + " 2> crash-child-stderr.txt").c_str());
    run.err = ReadFileBytes("crash-child-stderr.txt");
#endif
    return run;
}

// The lines each child thread had logged when the process died.
std::vector<int> LoggedLines(const fs::path& log) {
    fs::path path = log;
    path += ".progress";
    const std::string bytes = ReadFileBytes(path);
    std::vector<int> logged(kThreads, 0);
    if (bytes.size() >= kThreads * sizeof(uint32_t)) {
        for (int t = 0; t < kThreads; ++t) {
            uint32_t n = 0;
            std::memcpy(&n, bytes.data() + t * sizeof(uint32_t), sizeof(n));
            logged[static_cast<size_t>(t)] = static_cast<int>(n);
        }
    }
    return logged;
}

std::vector<std::string> AllLines(const fs::path& path) {
    std::vector<fs::path> files;
    for (unsigned int i = 1; fs::exists(kez::host::RotatingFile::RotatedPath(path, i)); ++i) {
        files.insert(files.begin(), kez::host::RotatingFile::RotatedPath(path, i));
    }
    files.push_back(path);
    std::vector<std::string> lines;
    for (const fs::path& file : files) {
        for (auto& line : SplitLines(ReadFileBytes(file))) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

class AsyncFileListenerCrash : public ::testing::TestWithParam<Death> {};

TEST_P(AsyncFileListenerCrash, EveryReturnedLineIsInTheLogOnce) {
    const Death& death = GetParam();
    std::random_device seeds;
    const unsigned int seed = seeds();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<uint64_t> moment(1, kThreads * kLines - 1);
    uint64_t recoveredInAll = 0;
    for (int run = 0; run < death.runs; ++run) {
        const uint64_t dieAfter = moment(random);
        // Every other run rotates, often enough that the run being written when the process
        // dies may be one that rotated.
        const uint64_t maxBytes = run % 2 == 0 ? 0 : 64 * 1024;
        const bool byOpen = run % 4 < 2;
        SCOPED_TRACE(std::string(death.way) + " run " + std::to_string(run) + " after line " +
                     std::to_string(dieAfter) + (maxBytes != 0 ? ", rotating" : "") +
                     (byOpen ? ", recovered by Open" : ", recovered by RecoverQueue"));
        const fs::path log = FreshPath(std::string("crash-") + death.way + ".log");
        for (unsigned int i = 1; fs::exists(kez::host::RotatingFile::RotatedPath(log, i)); ++i) {
            fs::remove(kez::host::RotatingFile::RotatedPath(log, i));
        }

        const ChildRun child = RunChild(log, death.way, dieAfter, maxBytes);
        // 2: it could not start; 98, 99: it did not die (a shell reports a signal as 128 + it;
        // 97: it hung in the runtime's exit and was ended).
#if defined(_WIN32)
        const int code = child.status;
#else
        const int code = WIFEXITED(child.status) ? WEXITSTATUS(child.status) : 128 + WTERMSIG(child.status);
#endif
        ASSERT_TRUE(code != 0 && code != 2 && code != 98 && code != 99) << code << " " << child.err;
        const std::vector<int> logged = LoggedLines(log);
        int loggedInAll = 0;
        for (int n : logged) {
            loggedInAll += n;
        }
        ASSERT_GE(static_cast<uint64_t>(loggedInAll), dieAfter) << "the child died before it got there";

        kez::host::FileListenerOptions fileOptions;
        fileOptions.maxBytes = maxBytes;
        fileOptions.keptFiles = 1000;
        uint64_t recovered = 0;
        if (byOpen) {
            kez::host::AsyncFileListenerOptions options;
            options.file = fileOptions;
            auto reopened = AsyncFileListener::Open(log, options);
            ASSERT_TRUE(reopened) << reopened.error;
            recovered = reopened.listener->RecoveredLines();
            reopened.listener->Close();
        } else {
            const kez::host::QueueRecovery recovery = kez::host::RecoverQueue(log, fileOptions);
            ASSERT_EQ(recovery.error, "");
            recovered = recovery.recoveredLines;
        }
        EXPECT_FALSE(fs::exists(kez::host::QueuePath(log)));
        EXPECT_TRUE(kez::host::RecoverQueue(log, fileOptions).recoveredLines == 0) << "recovered twice";

        // The recovered lines follow one notice that counts them, each marked.
        std::vector<std::string> lines, raw = AllLines(log);
        uint64_t marked = 0, noticed = 0;
        for (std::string& line : raw) {
            ParsedLine parsed;
            unsigned long long count = 0;
            if (ParseLine(line, parsed) && std::sscanf(parsed.text.c_str(), "[KezTrace2Host] %llu line", &count) == 1) {
                EXPECT_NE(parsed.text.find("recovered: the process ended before writing"), std::string::npos) << line;
                EXPECT_EQ(noticed, 0u) << "a second notice";
                noticed = count;
                continue;
            }
            const std::string marker = "[recovered] ";
            const size_t at = line.find(marker);
            if (at != std::string::npos) {
                EXPECT_NE(noticed, 0u) << "a recovered line before the notice: " << line.substr(0, 120);
                line.erase(at, marker.size());
                ++marked;
            } else {
                EXPECT_EQ(noticed, 0u) << "a line of the process after the recovered ones: " << line.substr(0, 120);
            }
            lines.push_back(std::move(line));
        }
        EXPECT_EQ(marked, recovered);
        EXPECT_EQ(noticed, recovered);
        ExpectWriterLinesFromTheStart(lines, kThreads, kLines, logged);
        recoveredInAll += recovered;
        if (HasFailure()) {
            return;
        }
    }
    // Each way of dying must leave lines behind for recovery at least once, or the test would
    // not show that recovery works.
    EXPECT_GT(recoveredInAll, 0u);
}

#if defined(_WIN32)
// Under the emulator a process start costs much more: fewer runs.
const Death kDeaths[] = {{"abort", 20}, {"kill", 20}, {"segv", 5}, {"terminate", 5}, {"exit", 5}};
#else
const Death kDeaths[] = {{"abort", 20}, {"segv", 20}, {"terminate", 20}, {"throw", 20}, {"exit", 20}, {"kill", 20}};
#endif

INSTANTIATE_TEST_SUITE_P(Ways, AsyncFileListenerCrash, ::testing::ValuesIn(kDeaths),
                         [](const auto& instance) { return std::string(instance.param.way); });

}  // namespace
