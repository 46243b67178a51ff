// The JSON Lines listener: each message one object on one line, strings escaped as JSON
// asks, and the file's own notices in the same form.
#include "host/json_lines_listener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "host/line_format.h"
#include "host/platform/host_platform.h"
#include "listener_test_support.h"

namespace {

using kez::host::FileListenerOptions;
using kez::host::JsonLinesListener;
namespace fs = std::filesystem;

// 2026-03-01T14:05:09.042Z
std::chrono::system_clock::time_point FixedTime() {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(1772373909042LL));
}

// The end of an object: thread and process, "#" where the message goes between them.
std::string Tail() {
    return ",\"thread\":" + std::to_string(kez::host::ThisThreadId()) +
           "#,\"process\":" + std::to_string(kez::host::CurrentProcessId()) + "}";
}

TEST(JsonLinesListener, EachMessageIsOneObjectWithItsStringsEscaped) {
    const fs::path path = FreshPath(TestName() + ".jsonl");
    FileListenerOptions options;
    options.clock = FixedTime;
    auto opened = JsonLinesListener::Open(path, options);
    ASSERT_TRUE(opened) << opened.error;
    const std::string head = "{\"time\":\"2026-03-01T14:05:09.042Z\",";
    const struct {
        unsigned int level;
        std::wstring line;
        const char* levelAndModule;
        const char* message;  // as JSON writes it
    } cases[] = {
        {2, L"[Media] frame sent", "\"level\":\"INFO\",\"module\":\"Media\"", "\"frame sent\""},
        {0, L"no module here", "\"level\":\"ERROR\",\"module\":null", "\"no module here\""},
        {1, L"[Q] say \"hi\" \\ done", "\"level\":\"WARNING\",\"module\":\"Q\"", "\"say \\\"hi\\\" \\\\ done\""},
        {3,
         L"[C] a\x01"
         L"b\x1B[31mc\td\x7F",
         "\"level\":\"DETAIL\",\"module\":\"C\"", "\"a\\u0001b\\u001b[31mc\\td\\u007f\""},
        {4, L"[L] first\r\nsecond\rthird\n", "\"level\":\"DEBUG\",\"module\":\"L\"", "\"first\\nsecond\\nthird\""},
        {5, L"[U] caf\u00E9 \u20AC \U0001D11E", "\"level\":\"VERBOSE\",\"module\":\"U\"",
         "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E\""},
        {9, std::wstring(L"[U] lone ") + static_cast<wchar_t>(0xD800) + L" end", "\"level\":\"L9\",\"module\":\"U\"",
         "\"lone \xEF\xBF\xBD end\""},
        {2, L"[Open text", "\"level\":\"INFO\",\"module\":null", "\"[Open text\""},
        // What would drive a terminal that shows the file: ESC sequences, BEL, C1 controls.
        {2,
         L"[T] \x1B]0;owned\x07\x1B[1A\x1B[2K \x9B"
         L"2J \x85 \xA0",
         "\"level\":\"INFO\",\"module\":\"T\"",
         "\"\\u001b]0;owned\\u0007\\u001b[1A\\u001b[2K \\u009b2J \\u0085 \xC2\xA0\""},
        // UTF-16 that is not: a pair the wrong way round, a high surrogate at the end.
        {2,
         std::wstring(L"[S] ") + static_cast<wchar_t>(0xDC00) + static_cast<wchar_t>(0xD800) + L"x" +
             static_cast<wchar_t>(0xD83D),
         "\"level\":\"INFO\",\"module\":\"S\"", "\"\xEF\xBF\xBD\xEF\xBF\xBDx\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        opened.listener->OnLog(c.level, c.line.c_str());
    }
    opened.listener->Flush();
    const auto lines = SplitLines(ReadFileBytes(path));
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string expected = head + cases[i].levelAndModule + Tail();
        expected.replace(expected.find('#'), 1, std::string(",\"message\":") + cases[i].message);
        EXPECT_EQ(lines[i], expected);
    }
}

#ifndef _WIN32
// Lines lost with a deleted file are told once a new file is open, in an object of the same
// form: a reader of the file meets nothing but JSON.
TEST(JsonLinesListener, TheFilesOwnNoticesAreObjectsToo) {
    const fs::path path = FreshPath(TestName() + ".jsonl");
    auto now = FixedTime();
    FileListenerOptions options;
    options.flushEveryLine = true;
    options.clock = [&now] { return now; };
    options.onError = [](const std::string&) {};
    auto opened = JsonLinesListener::Open(path, options);
    ASSERT_TRUE(opened) << opened.error;
    opened.listener->OnLog(2, L"[Del] before");
    now += std::chrono::milliseconds(1500);
    opened.listener->OnLog(2, L"[Del] seen in place");
    fs::remove(path);
    now += std::chrono::milliseconds(200);
    opened.listener->OnLog(2, L"[Del] into the void 1");
    opened.listener->OnLog(2, L"[Del] into the void 2");
    now += std::chrono::milliseconds(1000);
    opened.listener->OnLog(2, L"[Del] after");
    ASSERT_GT(opened.listener->DroppedLines(), 0u);
    const auto lines = SplitLines(ReadFileBytes(path));
    ASSERT_FALSE(lines.empty());
    bool told = false;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.compare(0, 9, "{\"time\":\""), 0) << line;
        EXPECT_EQ(line.back(), '}') << line;
        if (line.find("\"level\":\"WARNING\",\"module\":\"KezTrace2Host\"") != std::string::npos) {
            EXPECT_NE(
                line.find("\"message\":\"" + std::to_string(opened.listener->DroppedLines()) + " lines dropped: "),
                std::string::npos)
                << line;
            told = true;
        }
    }
    EXPECT_TRUE(told) << "no notice among " << lines.size() << " lines";
    EXPECT_NE(lines.back().find("\"message\":\"after\""), std::string::npos);
}
#endif

}  // namespace
