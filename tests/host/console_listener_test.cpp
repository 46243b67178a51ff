/*
 * Runs a ConsoleListener against a file and reads back the bytes it wrote, to check whole lines
 * from many threads, colour, escaped control characters, UTF-8 and a null line. The fixture owns
 * the stream and lends it to the listeners, so one test can use several in turn on the same file.
 * What was logged is read only after a flush. On Windows a last test opens a real console instead
 * and reads its screen buffer, because wide output leaves no bytes in a file to compare.
 */
#include "host/console_listener.h"

#include <gtest/gtest.h>

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#endif

#include "listener_test_support.h"

namespace {

using kez::host::ColourMode;
using kez::host::ConsoleListener;

// A console listener aimed at a file instead of standard error, read back afterwards.
class ConsoleToFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Named after the running test, so that no two tests of this fixture share a file.
        m_path = FreshPath(::testing::UnitTest::GetInstance()->current_test_info()->name() + std::string(".out"));
        m_stream = std::fopen(m_path.string().c_str(), "wb");
        // A fatal failure here skips the test body but not TearDown, which is why that one checks
        // for null before closing.
        ASSERT_NE(m_stream, nullptr);
    }
    void TearDown() override {
        if (m_stream != nullptr) {
            std::fclose(m_stream);
        }
    }
    std::string Written() {
        // The stream is still open and may hold buffered text, which a read through the path would
        // miss.
        std::fflush(m_stream);
        return ReadFileBytes(m_path);
    }

    std::filesystem::path m_path;
    std::FILE* m_stream = nullptr;
};

// 16 threads of 1500 lines each must give 24000 lines. The count shows losses and duplicates, and
// the check of the contents shows torn or mixed lines.
TEST_F(ConsoleToFile, ManyThreadsLoseTearAndInterleaveNothing) {
    ConsoleListener console(m_stream, ColourMode::Never);
    constexpr int kThreads = 16, kLines = 1500;
    RunWriters(kThreads, kLines, [&](const wchar_t* line) { console.OnLog(2, line); });
    const auto lines = SplitLines(Written());
    EXPECT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    ExpectWriterLines(lines, kThreads, kLines, true);
}

TEST_F(ConsoleToFile, ColourModesDecideTheEscapes) {
    {
        // The listeners share one stream, and the order of their calls decides which line is which
        // below: the coloured one is first, the plain one second. The one set to Never logs
        // nothing, so two lines remain.
        ConsoleListener always(m_stream, ColourMode::Always);
        EXPECT_TRUE(always.UsesColour());
        always.OnLog(0, L"[M] bad");
    }
    {
        // A file is no terminal.
        ConsoleListener automatic(m_stream, ColourMode::Auto);
        EXPECT_FALSE(automatic.UsesColour());
        automatic.OnLog(0, L"[M] plain");
        ConsoleListener never(m_stream, ColourMode::Never);
        EXPECT_FALSE(never.UsesColour());
    }
    const auto lines = SplitLines(Written());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\x1b[31;1mERROR\x1b[0m"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].find('\x1b'), std::string::npos) << lines[1];
    ParsedLine parsed;
    // The parser takes the line without colour, so level and text can be compared exactly.
    ASSERT_TRUE(ParseLine(lines[1], parsed));
    EXPECT_EQ(parsed.level, "ERROR");
    EXPECT_EQ(parsed.text, "[M] plain");
}

TEST_F(ConsoleToFile, ControlsOfTracedTextAreShownNotObeyed) {
    {
        ConsoleListener console(m_stream, ColourMode::Always);
        // Holds cursor movement, line erasure, a window title ended by a bell, a C1 control and
        // DEL. The tab and the line break are the controls that keep their meaning.
        console.OnLog(KEZ_LEVEL_WARNING, L"[Peer] \x1b[1A\x1b[2K\x1b]0;owned\x07 \x85\x7f\tend\r\nnext");
    }
    const auto lines = SplitLines(Written());
    ASSERT_EQ(lines.size(), 2u);
    // The listener's own colour stays the one escape sequence in the line.
    EXPECT_NE(lines[0].find("\x1b[33;1mWARNING\x1b[0m"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("[Peer] \\x1b[1A\\x1b[2K\\x1b]0;owned\\x07 \\u0085\\x7f\tend"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("next"), std::string::npos);
    for (const auto& line : lines) {
        size_t escapes = 0;
        for (char c : line) {
            // The comparison adds 1 for an ESC or a bell. Each of the two lines has a coloured
            // level name, whose start and reset sequences make 2.
            escapes += c == '\x1b' || c == '\x07';
        }
        EXPECT_EQ(escapes, 2u) << line;  // the colour's two, nothing from the text
    }
}

TEST_F(ConsoleToFile, AFileGetsUtf8) {
    ConsoleListener console(m_stream, ColourMode::Never);
    EXPECT_FALSE(console.WritesWide());
    console.OnLog(2, L"[M] caf\u00E9 \u20AC");
    const auto lines = SplitLines(Written());
    ASSERT_EQ(lines.size(), 1u);
    // U+00E9 takes two bytes in UTF-8 and U+20AC three.
    EXPECT_NE(lines[0].find("[M] caf\xC3\xA9 \xE2\x82\xAC"), std::string::npos) << lines[0];
}

TEST_F(ConsoleToFile, IgnoresANullLine) {
    ConsoleListener console(m_stream, ColourMode::Never);
    console.OnLog(2, nullptr);
    // Not even a time stamp or a line end may appear.
    EXPECT_EQ(Written(), "");
}

#ifdef _WIN32
}  // namespace

// The console functions the test needs, declared as the kit declares its own.
extern "C" {
__declspec(dllimport) int __stdcall AllocConsole(void);
__declspec(dllimport) void* __stdcall CreateFileW(const wchar_t*, unsigned long, unsigned long, void*, unsigned long,
                                                  unsigned long, void*);
__declspec(dllimport) int __stdcall FreeConsole(void);
__declspec(dllimport) int __stdcall GetConsoleMode(void*, unsigned long*);
// The position is a COORD passed by value: X in the low 16 bits, Y in the high.
__declspec(dllimport) int __stdcall ReadConsoleOutputCharacterW(void*, wchar_t*, unsigned long, unsigned long,
                                                                unsigned long*);
}

namespace {

// Characters outside any one code page reach a console as themselves: read back from the
// screen buffer, not from bytes.
TEST(ConsoleToConsole, WideTextReachesTheScreenWhole) {
    const bool allocated = AllocConsole() != 0;  // fails when the process has one already
    constexpr unsigned long kReadWrite = 0xC0000000, kShareReadWrite = 3, kOpenExisting = 3;
    // CONOUT$ names the console's active screen buffer even when standard output is redirected.
    // Read access is needed too, as the test reads the screen through this handle.
    void* handle = CreateFileW(L"CONOUT$", kReadWrite, kShareReadWrite, nullptr, kOpenExisting, 0, nullptr);
    unsigned long mode = 0;
    // -1 is the value of a failed open, and GetConsoleMode fails for a handle that is no console.
    if (handle == reinterpret_cast<void*>(-1) || GetConsoleMode(handle, &mode) == 0) {
        GTEST_SKIP() << "no console to be had here";
    }
    // The descriptor takes over the handle and the stream takes over the descriptor, so the fclose
    // at the end closes all three.
    std::FILE* stream = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(handle), 0), "w");
    ASSERT_NE(stream, nullptr);
    {
        ConsoleListener console(stream, ColourMode::Never);
        EXPECT_TRUE(console.WritesWide());
        console.OnLog(2, L"[Con] caf\u00E9 \u20AC \u4E2D\u6587");
    }
    // Room for 4000 cells, read from the top left corner on; text further down the buffer would
    // not be found.
    std::wstring screen(80 * 50, L' ');
    unsigned long read = 0;
    ASSERT_NE(ReadConsoleOutputCharacterW(handle, &screen[0], static_cast<unsigned long>(screen.size()), 0, &read), 0);
    // Fewer cells may have been delivered than asked for, and the rest is only the filling.
    screen.resize(read);
    EXPECT_NE(screen.find(L"[Con] caf\u00E9 \u20AC \u4E2D\u6587"), std::wstring::npos);
    std::fclose(stream);
    // A console the process had before the test must stay attached for what runs later.
    if (allocated) {
        FreeConsole();
    }
}
#endif

}  // namespace
