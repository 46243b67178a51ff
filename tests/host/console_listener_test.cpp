#include "host/console_listener.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "listener_test_support.h"

namespace {

using kez::host::ColourMode;
using kez::host::ConsoleListener;

// A console listener aimed at a file instead of standard error, read back afterwards.
class ConsoleToFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = FreshPath(::testing::UnitTest::GetInstance()->current_test_info()->name() + std::string(".out"));
        m_stream = std::fopen(m_path.string().c_str(), "wb");
        ASSERT_NE(m_stream, nullptr);
    }
    void TearDown() override {
        if (m_stream != nullptr) {
            std::fclose(m_stream);
        }
    }
    std::string Written() {
        std::fflush(m_stream);
        return ReadFileBytes(m_path);
    }

    std::filesystem::path m_path;
    std::FILE* m_stream = nullptr;
};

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
    ASSERT_TRUE(ParseLine(lines[1], parsed));
    EXPECT_EQ(parsed.level, "ERROR");
    EXPECT_EQ(parsed.text, "[M] plain");
}

TEST_F(ConsoleToFile, IgnoresANullLine) {
    ConsoleListener console(m_stream, ColourMode::Never);
    console.OnLog(2, nullptr);
    EXPECT_EQ(Written(), "");
}

}  // namespace
