// The listeners registered with the real library, fed through __LogFunc from many threads.
#include <gtest/gtest.h>

#include "cfg_file.h"
#include "host/file_listener.h"
#include "listener_test_support.h"
#include "trace/trace_log.h"

namespace {

TEST(ThroughLibrary, FileListenerReceivesEveryLineFromManyThreads) {
    // Beside the executable, which is also the working directory of the test.
    WriteTraceConfig("[Log]\ntracelevel=3\n");
    const std::filesystem::path path = FreshPath("through-library.log");
    kez::host::FileListenerOptions options;
    options.maxBytes = 32 * 1024;
    options.keptFiles = 100;
    auto opened = kez::host::FileListener::Open(path, options);
    ASSERT_TRUE(opened) << opened.error;
    Log_AddListener(opened.listener.get());
    constexpr int kThreads = 8, kLines = 500;
    RunWriters(kThreads, kLines, [](const wchar_t* line) {
        // The writers' lines start with "[Load] ": pass the rest as the text of module Load.
        __LogFunc(KEZ_LEVEL_DETAIL, L"Load", L"%s", line + 7);
    });
    __LogFunc(KEZ_LEVEL_DEBUG, L"Load", L"above the threshold");
    Log_DelListener(opened.listener.get());
    opened.listener.reset();

    std::vector<std::string> lines;
    for (unsigned int i = options.keptFiles; i >= 1; --i) {
        const auto rotated = kez::host::FileListener::RotatedPath(path, i);
        if (std::filesystem::exists(rotated)) {
            for (auto& line : SplitLines(ReadFileBytes(rotated))) {
                lines.push_back(line);
            }
        }
    }
    for (auto& line : SplitLines(ReadFileBytes(path))) {
        lines.push_back(line);
    }
    EXPECT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    ExpectWriterLines(lines, kThreads, kLines, true);
    RemoveTraceConfig();
}

}  // namespace
