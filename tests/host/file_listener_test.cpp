/*
 * These tests drive a file listener through its public calls and then read the files it leaves
 * behind, since the bytes on disk are what counts. They cover opening, rotation by size and by
 * period, flushing, control characters, failures inside a call, and name patterns. The usual path
 * is a fresh file name, options, Open, some OnLog calls, then Flush or the end of the listener
 * before the file is read. Tests about time either put their own clock in the options or poll the
 * real one up to a deadline. A clock, counter or error list that the options refer to is declared
 * before the listener, so it outlives it.
 */
#include "host/file_listener.h"
#include "host/line_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>
#include <fstream>

#include "listener_test_support.h"

#ifdef _WIN32
#include <process.h>
// The name pattern test needs the process id on both platforms.
#define getpid _getpid
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using kez::host::FileListener;
using kez::host::FileListenerOptions;
namespace fs = std::filesystem;

// Uses EXPECT because the ASSERT macros only work in functions returning void. The caller owns the
// returned listener, so the end of the caller's scope, or a reset(), is what closes the file.
FileListener::OpenResult OpenOrFail(const fs::path& path, const FileListenerOptions& options) {
    auto opened = FileListener::Open(path, options);
    EXPECT_TRUE(opened) << opened.error;
    return opened;
}

// All lines of the file and its numbered rotations, oldest first.
std::vector<std::string> LinesOldestFirst(const fs::path& path, unsigned int kept, uint64_t maxBytes) {
    std::vector<std::string> lines;
    // The highest number is the oldest file, so counting down gives the order of writing. The
    // unsigned counter stops at 0 without wrapping, and with kept == 0 the loop is skipped and
    // only the live file is read.
    for (unsigned int i = kept; i >= 1; --i) {
        const fs::path rotated = FileListener::RotatedPath(path, i);
        if (!fs::exists(rotated)) {
            continue;
        }
        // The limit is checked on each file on the way, so this helper suits only tests in which
        // no single line is longer than maxBytes.
        EXPECT_LE(fs::file_size(rotated), maxBytes) << rotated;
        for (auto& line : SplitLines(ReadFileBytes(rotated))) {
            lines.push_back(std::move(line));
        }
    }
    EXPECT_LE(fs::file_size(path), maxBytes);
    for (auto& line : SplitLines(ReadFileBytes(path))) {
        lines.push_back(std::move(line));
    }
    return lines;
}

// The temporary stream closes at the end of the statement, so the content is in the file before
// the next call. Binary mode keeps "\n" as one byte on Windows too, which the tests that count
// bytes depend on.
void WriteFile(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

TEST(FileListenerOpen, FailureIsAResultThatNamesTheFile) {
    const fs::path missingDir = fs::current_path() / "no-such-dir" / "trace.log";
    FileListenerOptions options;
    // The folder has to stay missing for this open to fail.
    options.createFolders = false;
    auto opened = FileListener::Open(missingDir, options);
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.listener, nullptr);
    EXPECT_NE(opened.error.find("trace.log"), std::string::npos) << opened.error;
    // The path alone would not do: the message must be more than 20 bytes longer than it, which
    // leaves room for a cause.
    EXPECT_GT(opened.error.size(), missingDir.u8string().size() + 20) << "no reason given: " << opened.error;

    // Here the path exists but is a directory, a second way to fail that must also come back as a
    // result with a text.
    auto directory = FileListener::Open(fs::current_path());
    EXPECT_FALSE(directory);
    EXPECT_FALSE(directory.error.empty());
}

TEST(FileListenerOpen, AppendsBehindWhatTheFileHeld) {
    const fs::path path = FreshPath(TestName() + ".log");
    WriteFile(path, "earlier line\n");
    {
        // The inner block ends the listener before the file is read, so the check does not depend
        // on when lines are flushed.
        auto opened = OpenOrFail(path, {});
        opened.listener->OnLog(1, L"[X] later");
    }
    const auto lines = SplitLines(ReadFileBytes(path));
    // ASSERT, because the lines are indexed below and a missing one would be read out of bounds.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "earlier line");
    ParsedLine parsed;
    ASSERT_TRUE(ParseLine(lines[1], parsed)) << lines[1];
    EXPECT_EQ(parsed.level, "WARNING");
    EXPECT_EQ(parsed.text, "[X] later");
}

TEST(FileListenerOpen, TakesANonAsciiPath) {
    // The name is given as UTF-8 bytes, C3 A9 for an e with acute and E2 82 AC for the euro sign,
    // and u8path turns them into the platform's own path encoding.
    const fs::path path = FreshPath(fs::u8path("journal-\xC3\xA9\xE2\x82\xAC.log"));
    {
        auto opened = OpenOrFail(path, {});
        opened.listener->OnLog(2, L"[X] here");
    }
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(SplitLines(ReadFileBytes(path)).size(), 1u);
}

TEST(FileListenerRotation, ManyThreadsKeepEveryLineExactlyOnce) {
    const fs::path path = FreshPath(TestName() + ".log");
    FileListenerOptions options;
    // The numbers belong together. Ten full files hold about 655360 bytes, so the 8000 lines must
    // average some 82 bytes for the tenth rotated file to exist. Shorter lines, fewer lines or a
    // larger limit would break that check below.
    options.maxBytes = 64 * 1024;
    options.keptFiles = 200;
    constexpr int kThreads = 8, kLines = 1000;
    {
        auto opened = OpenOrFail(path, options);
        RunWriters(kThreads, kLines, [&](const wchar_t* line) { opened.listener->OnLog(3, line); });
        EXPECT_EQ(opened.listener->DroppedLines(), 0u);
    }
    ASSERT_TRUE(fs::exists(FileListener::RotatedPath(path, 10))) << "expected many rotations";
    // If the highest number were in use, older files might already have been deleted, and lines
    // would be missing for a reason other than a fault in rotation under load.
    ASSERT_FALSE(fs::exists(FileListener::RotatedPath(path, options.keptFiles))) << "kept too few files for the test";
    const auto lines = LinesOldestFirst(path, options.keptFiles, options.maxBytes);
    EXPECT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    // The last argument is true where no line may be missing, and false in the next test, where
    // the oldest lines are deleted on purpose.
    ExpectWriterLines(lines, kThreads, kLines, true);
}

TEST(FileListenerRotation, KeepsOnlyTheNewestNumberedFiles) {
    const fs::path path = FreshPath(TestName() + ".log");
    FileListenerOptions options;
    // Three kept files and the live one hold at most 4 * 4096 = 16384 bytes. The 1200 lines start
    // with a 24-byte time stamp each, 28800 bytes in stamps alone, so older lines must have been
    // deleted.
    options.maxBytes = 4096;
    options.keptFiles = 3;
    constexpr int kThreads = 4, kLines = 300;
    {
        auto opened = OpenOrFail(path, options);
        RunWriters(kThreads, kLines, [&](const wchar_t* line) { opened.listener->OnLog(2, line); });
    }
    for (unsigned int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(fs::exists(FileListener::RotatedPath(path, i))) << i;
    }
    EXPECT_FALSE(fs::exists(FileListener::RotatedPath(path, 4)));
    const auto lines = LinesOldestFirst(path, 3, options.maxBytes);
    EXPECT_LT(lines.size(), static_cast<size_t>(kThreads * kLines));
    ExpectWriterLines(lines, kThreads, kLines, false);
}

TEST(FileListenerRotation, NoKeptFilesStartsTheFileAfresh) {
    const fs::path path = FreshPath(TestName() + ".log");
    FileListenerOptions options;
    // Twenty lines with a 24-byte stamp and at least 10 bytes of text come to 680 bytes or more,
    // so the limit is passed several times. With nothing kept, the full file is discarded each
    // time instead of becoming number 1.
    options.maxBytes = 200;
    options.keptFiles = 0;
    {
        auto opened = OpenOrFail(path, options);
        for (int i = 0; i < 20; ++i) {
            opened.listener->OnLog(2, (L"[R] line " + std::to_wstring(i)).c_str());
        }
    }
    EXPECT_FALSE(fs::exists(FileListener::RotatedPath(path, 1)));
    const auto lines = SplitLines(ReadFileBytes(path));
    ASSERT_FALSE(lines.empty());
    // The line that causes a rotation must land in the new file and not go away with the old one,
    // so the last line logged is still there.
    EXPECT_NE(lines.back().find("[R] line 19"), std::string::npos);
    EXPECT_LE(fs::file_size(path), options.maxBytes);
}

TEST(FileListenerRotation, CountsWhatTheFileHeldAndGivesAnOversizedLineAFileOfItsOwn) {
    const fs::path path = FreshPath(TestName() + ".log");
    // 91 of the 100 bytes are taken before the listener opens. If it counted from zero, it would
    // take the file for empty and put the big line behind this content instead of moving it away
    // first.
    WriteFile(path, std::string(90, 'o') + "\n");
    FileListenerOptions options;
    options.maxBytes = 100;
    options.keptFiles = 5;
    {
        auto opened = OpenOrFail(path, options);
        // With more than 300 bytes this line fits no file. It is written whole into an empty one,
        // and the small line after it then causes the second rotation.
        opened.listener->OnLog(2, (L"[Big] " + std::wstring(300, L'x')).c_str());
        opened.listener->OnLog(2, L"[Small] s");
    }
    // The old content moved first, then the oversized line, then the small one.
    EXPECT_EQ(ReadFileBytes(FileListener::RotatedPath(path, 2)), std::string(90, 'o') + "\n");
    const auto big = SplitLines(ReadFileBytes(FileListener::RotatedPath(path, 1)));
    ASSERT_EQ(big.size(), 1u);
    EXPECT_NE(big[0].find("[Big] xxx"), std::string::npos);
    const auto small = SplitLines(ReadFileBytes(path));
    ASSERT_EQ(small.size(), 1u);
    EXPECT_NE(small[0].find("[Small] s"), std::string::npos);
}

// A live file that cannot be moved away (here: the name it would move to is taken by a
// directory) keeps its lines and leaves the numbered files alone; once the way is free, the
// rotation works again.
TEST(FileListenerRotation, AFileThatCannotBeMovedKeepsTheNumberedFiles) {
    const fs::path path = FreshPath(TestName() + ".log");
    WriteFile(FileListener::RotatedPath(path, 1), "old one\n");
    WriteFile(FileListener::RotatedPath(path, 2), "old two\n");
    fs::path blocker = path;
    // The += operator extends the file name itself, giving "name.log.rotating" beside the live
    // file, where / would have looked for a folder.
    blocker += ".rotating";
    fs::create_directories(blocker);
    // The entry inside keeps the directory from being removed by a plain fs::remove, which deletes
    // empty directories.
    WriteFile(blocker / "in the way", "x");
    FileListenerOptions options;
    options.maxBytes = 1000;
    options.keptFiles = 2;
    std::vector<std::string> errors;
    // The callback writes to a local vector, which is declared before the listener and so is still
    // there if an error is reported while the listener closes.
    options.onError = [&errors](const std::string& error) { errors.push_back(error); };
    auto opened = OpenOrFail(path, options);
    const int kLines = 40;
    // A line is at least 24 bytes of stamp and 37 of text, so 40 of them make 2440 bytes or more.
    // That is past twice the limit of 1000, which the size check below requires.
    for (int i = 0; i < kLines; ++i) opened.listener->OnLog(2, L"[Rot] a line of some forty characters");
    // The listener has to stay open for the second half of the test, so the buffer is emptied by
    // Flush and not by closing.
    opened.listener->Flush();
    EXPECT_EQ(ReadFileBytes(FileListener::RotatedPath(path, 1)), "old one\n");
    EXPECT_EQ(ReadFileBytes(FileListener::RotatedPath(path, 2)), "old two\n");
    ASSERT_GT(fs::file_size(path), 2 * options.maxBytes) << "too few lines to have tried rotating twice";
    // The failure is told once, to the callback and in the file, though it was met twice.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot rotate"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(path.filename().u8string()), std::string::npos) << errors[0];
    const auto held = SplitLines(ReadFileBytes(path));
    // The one line more than was logged is the listener's own notice about the failed rotation,
    // which is searched for next.
    EXPECT_EQ(held.size(), static_cast<size_t>(kLines + 1));
    EXPECT_EQ(std::count_if(
                  held.begin(), held.end(),
                  [](const std::string& line) { return line.find("] cannot rotate the file: ") != std::string::npos; }),
              1);
    EXPECT_EQ(opened.listener->DroppedLines(), 0u);

    fs::remove_all(blocker);
    int more = 0;
    // How many lines it takes until the listener tries again is left open, so lines are logged
    // until number 1 has changed. The bound of 100 turns a rotation that never comes into a failed
    // check instead of an endless loop.
    while (more < 100 && ReadFileBytes(FileListener::RotatedPath(path, 1)) == "old one\n") {
        opened.listener->OnLog(2, L"[Rot] a line of some forty characters");
        ++more;
    }
    opened.listener.reset();
    EXPECT_LT(more, 100) << "no rotation once the way was free";
    // With two files kept, the rotation moves number 1 to number 2 and drops what was there, so
    // "old two" is gone.
    EXPECT_EQ(ReadFileBytes(FileListener::RotatedPath(path, 2)), "old one\n");
    // The file held back moved whole, with the lines that came before the rotation.
    EXPECT_EQ(
        SplitLines(ReadFileBytes(FileListener::RotatedPath(path, 1))).size() + SplitLines(ReadFileBytes(path)).size(),
        static_cast<size_t>(kLines + 1 + more));
    EXPECT_LE(fs::file_size(path), options.maxBytes);
}

TEST(FileListenerFlush, BufferedLinesReachTheFileOnFlushAndOnDestruction) {
    const fs::path path = FreshPath(TestName() + ".log");
    FileListenerOptions options;
    options.flushEveryLine = false;
    auto opened = OpenOrFail(path, options);
    RunWriters(4, 200, [&](const wchar_t* line) { opened.listener->OnLog(2, line); });
    opened.listener->Flush();
    ExpectWriterLines(SplitLines(ReadFileBytes(path)), 4, 200, true);
    // The 800 lines of the writers were checked after Flush. This one is logged after it and makes
    // 801, so it can only reach the file by a later write.
    opened.listener->OnLog(2, L"[Load] t=0 n=200 tail");
    // No Flush comes before this on purpose: destroying the listener must write out what it still
    // holds.
    opened.listener.reset();
    const auto lines = SplitLines(ReadFileBytes(path));
    ASSERT_EQ(lines.size(), 801u);
    EXPECT_NE(lines.back().find("[Load] t=0 n=200 tail"), std::string::npos);
}

TEST(FileListenerFlush, EveryLineIsInTheFileAsSoonAsOnLogReturns) {
    const fs::path path = FreshPath(TestName() + ".log");
    auto opened = OpenOrFail(path, {});
    opened.listener->OnLog(0, L"[Now] visible");
    // The file is read while the listener is still open, so it cannot be the closing that brought
    // the line there.
    const auto lines = SplitLines(ReadFileBytes(path));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[Now] visible"), std::string::npos);
}

using Clock = std::chrono::system_clock;

// A quiet tail is not kept in memory: one line, no other after it, still reaches the file
// (the flush interval is short; the wait is a watchdog, not a measure).
TEST(FileListenerFlush, AQuietTailReachesTheFileWithoutAnotherLine) {
    const fs::path path = FreshPath(TestName() + ".log");
    FileListenerOptions options;
    // No clock is set here, so the interval runs in real time and the flush has to come from the
    // background thread.
    options.flushInterval = std::chrono::milliseconds(20);
    auto first = OpenOrFail(path, options);
    auto second = OpenOrFail(FreshPath(TestName() + "-second.log"), options);
    first.listener->OnLog(KEZ_LEVEL_INFO, L"[Quiet] first");
    second.listener->OnLog(KEZ_LEVEL_DETAIL, L"[Quiet] second");
    // Polls every 5 ms and returns as soon as the text is there, so a passing run is short and
    // only a failing one takes the full 10 seconds.
    auto inFile = [](const fs::path& file, const char* text) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ReadFileBytes(file).find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };
    EXPECT_TRUE(inFile(path, "[Quiet] first"));
    EXPECT_TRUE(inFile(second.listener->Path(), "[Quiet] second"));
    // A listener that goes while its tail waits for the flusher leaves nothing behind.
    second.listener->OnLog(KEZ_LEVEL_DETAIL, L"[Quiet] at close");
    // Closes the second listener while its last line may still be waiting. The line logged to the
    // first one afterwards shows that the shared flusher goes on working for those that remain.
    second.listener.reset();
    first.listener->OnLog(KEZ_LEVEL_INFO, L"[Quiet] after the other closed");
    EXPECT_TRUE(inFile(path, "[Quiet] after the other closed"));
}

#ifndef _WIN32
// A child made by fork() while the shared flusher runs has its memory but not its thread:
// the child's listener gets its quiet tail written by a thread of its own, and closing it
// must not wait for the thread that is not there.
TEST(FileListenerFlush, AForkedChildFlushesAndClosesItsListener) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer starts no thread after a fork of a threaded process";
#endif
    const fs::path path = FreshPath(TestName() + ".log");
    FileListenerOptions options;
    options.flushInterval = std::chrono::milliseconds(20);
    auto opened = OpenOrFail(path, options);
    opened.listener->OnLog(KEZ_LEVEL_INFO, L"[Fork] parent");  // the flusher thread starts
    const auto flushedBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waiting for the parent's line makes sure that the flusher runs and that this line has left
    // the buffer. fork() copies memory, so a line still held there would be in the child's buffer
    // as well.
    while (ReadFileBytes(path).find("[Fork] parent") == std::string::npos &&
           std::chrono::steady_clock::now() < flushedBy) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        opened.listener->OnLog(KEZ_LEVEL_INFO, L"[Fork] child");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ReadFileBytes(path).find("[Fork] child") == std::string::npos &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The result is taken before reset(), because closing also writes the buffer and would
        // hide that the child's flusher never ran.
        const bool flushed = ReadFileBytes(path).find("[Fork] child") != std::string::npos;
        opened.listener.reset();
        // _exit ends the child without running exit handlers or static destructors and without
        // returning into the test runner, which would go on with the remaining tests a second
        // time.
        _exit(flushed ? 0 : 1);
    }
    int status = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pid_t done = 0;
    // WNOHANG makes waitpid return 0 while the child still runs. The parent waits 20 seconds and
    // the child polls for 10, so a missing flush normally shows in the exit code and only a hang
    // reaches this deadline.
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) {
        // The hung child is killed and then collected by a blocking waitpid, so no process
        // outlives the test.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the child hung";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's line was not flushed";
}
#endif

// Traced text cannot drive the terminal of whoever reads the file: controls are escaped,
// unless the options keep them raw; line breaks still make lines.
TEST(FileListenerControls, EscapedUnlessKeptRaw) {
    // The text moves the cursor up, clears a line and sets the window title, then uses U+009B, the
    // one-character form of ESC [. The literal is split after \x9b because a hex escape takes in
    // all hex digits that follow, and "31" would become part of it.
    const wchar_t kText[] =
        L"[Peer] joined: \x1b[1A\x1b[2K\x1b]0;owned\x07\x9b"
        L"31m\tok\nsecond";
    const struct {
        bool raw;
        std::vector<std::string> texts;
    } cases[] = {
        {false, {"[Peer] joined: \\x1b[1A\\x1b[2K\\x1b]0;owned\\x07\\u009b31m\tok", "second"}},
        {true,
         {"[Peer] joined: \x1b[1A\x1b[2K\x1b]0;owned\x07\xC2\x9b"
          "31m\tok",
          "second"}},
    };
    for (const auto& c : cases) {
        const fs::path path = FreshPath(TestName() + (c.raw ? "-raw.log" : ".log"));
        FileListenerOptions options;
        options.rawControlChars = c.raw;
        auto opened = OpenOrFail(path, options);
        opened.listener->OnLog(KEZ_LEVEL_ERROR, kText);
        opened.listener.reset();
        std::vector<std::string> texts;
        for (const auto& line : SplitLines(ReadFileBytes(path))) {
            ParsedLine parsed;
            EXPECT_TRUE(ParseLine(line, parsed)) << line;
            texts.push_back(parsed.text);
        }
        EXPECT_EQ(texts, c.texts) << (c.raw ? "raw" : "escaped");
    }
}

// OnLog never throws: a failure inside it (here the clock runs out of memory once) loses
// that line, counted, and the file is told so at the next line.
TEST(FileListenerFaults, AFailedAllocationIsACountedDrop) {
    const fs::path path = FreshPath(TestName() + ".log");
    int calls = 0;
    FileListenerOptions options;
    options.flushEveryLine = true;
    options.clock = [&calls] {
        // Equality, and not >=, makes the clock fail exactly once, so the calls that follow can
        // report the loss.
        if (++calls == 3) {
            throw std::bad_alloc();
        }
        return Clock::now();
    };
    auto opened = OpenOrFail(path, options);
    // Opening may have read the clock already, so the count starts again here and the failure
    // falls into a logged line.
    calls = 0;
    EXPECT_NO_THROW(opened.listener->OnLog(KEZ_LEVEL_INFO, L"[Mem] before"));
    // The test does not fix how often a line reads the clock. With one read per line, "before" is
    // call 1, the first "lost" call 2 and the second call 3, which throws. The loop then ends, so
    // exactly one line is dropped.
    for (int i = 0; calls < 3 && i < 10; ++i) {
        EXPECT_NO_THROW(opened.listener->OnLog(KEZ_LEVEL_INFO, L"[Mem] lost"));
    }
    EXPECT_EQ(opened.listener->DroppedLines(), 1u);
    EXPECT_NO_THROW(opened.listener->OnLog(KEZ_LEVEL_INFO, L"[Mem] after"));
    const std::string bytes = ReadFileBytes(path);
    EXPECT_NE(bytes.find("1 line dropped: out of memory"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("[Mem] after"), std::string::npos) << bytes;
    // Telling about the drop must not count as another one.
    EXPECT_EQ(opened.listener->DroppedLines(), 1u);
}

// The time the listener sees, moved on by the test.
struct FakeClock {
    Clock::time_point now;
    // The returned function keeps a pointer to this object, so the clock must stay in place and
    // outlive the listener. Tests change `now` directly between two calls.
    std::function<Clock::time_point()> Source() {
        return [this] { return now; };
    }
};

// 2024-05-17 at the given time of day, UTC.
Clock::time_point May17(int hour, int minute, int second = 0) {
    // 19860 is the number of days from 1970-01-01 to 2024-05-17. Hours may pass 23 to reach later
    // days: May17(24, 0, 1) is one second past midnight on the 18th, and May17(53, 0) is 05:00 on
    // the 19th.
    return Clock::time_point(std::chrono::hours(24 * 19860 + hour) + std::chrono::minutes(minute) +
                             std::chrono::seconds(second));
}

fs::path Dated(const fs::path& path, const std::string& suffix) {
    fs::path dated = path;
    // Adds to the file name, so "a.log" with "2024-05-18.1" gives "a.log.2024-05-18.1" in the same
    // folder.
    dated += "." + suffix;
    return dated;
}

size_t LineCount(const fs::path& path) { return SplitLines(ReadFileBytes(path)).size(); }

// What reaches the file by when: a line at or below the flush level takes the buffer with
// it, others wait for the interval to pass (seen at the next line).
TEST(FileListenerFlush, ByLevelAtOnceOtherwiseAfterTheInterval) {
    struct Step {
        int afterMs;
        unsigned int level;
        size_t inFile;  // lines in the file once it was logged
    };
    // In the "interval" case the lines come at 0, 600, 999, 1000, 1999 and 2000 ms. The fourth
    // finds 1000 ms passed and brings all four into the file. The fifth comes 999 ms after that
    // flush and is held, and the sixth brings both, making 6.
    struct Case {
        const char* name;
        unsigned int flushLevel;
        std::vector<Step> steps;
    } cases[] = {
        {"warnings and errors at once", 1, {{0, 2, 0}, {0, 3, 0}, {10, 1, 3}, {10, 2, 3}, {10, 0, 5}}},
        {"errors only", 0, {{0, 1, 0}, {0, 2, 0}, {10, 0, 3}}},
        {"interval", 1, {{0, 2, 0}, {600, 3, 0}, {399, 4, 0}, {1, 5, 4}, {999, 2, 4}, {1, 2, 6}}},
        {"every level", 5, {{0, 5, 1}, {0, 4, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = FreshPath(TestName() + ".log");
        FakeClock clock{May17(10, 0)};
        FileListenerOptions options;
        options.flushAtOrBelowLevel = c.flushLevel;
        options.flushInterval = std::chrono::milliseconds(1000);
        options.clock = clock.Source();
        auto opened = OpenOrFail(path, options);
        for (const Step& step : c.steps) {
            // The clock moves before the line is logged, since it is this line that finds the
            // interval over.
            clock.now += std::chrono::milliseconds(step.afterMs);
            opened.listener->OnLog(step.level, L"[Fl] line");
            EXPECT_EQ(LineCount(path), step.inFile) << "level " << step.level;
        }
        // In each case the last step has already emptied the buffer, so this call must neither add
        // nor repeat a line.
        opened.listener->Flush();
        EXPECT_EQ(LineCount(path), c.steps.size());
    }
}

TEST(FileListenerFlush, EveryLineOverridesLevelAndInterval) {
    const fs::path path = FreshPath(TestName() + ".log");
    FileListenerOptions options;
    options.flushEveryLine = true;
    // Level 5 is above the flush level and the interval is an hour, so only flushEveryLine can
    // bring the line into the file this early.
    options.flushAtOrBelowLevel = 0;
    options.flushInterval = std::chrono::hours(1);
    auto opened = OpenOrFail(path, options);
    opened.listener->OnLog(5, L"[Fl] verbose");
    EXPECT_EQ(LineCount(path), 1u);
}

// By the day with a size limit: the file of each day is named after it, more files of one
// day take numbers in the order they were written, the line stamps come from the clock.
TEST(FileListenerTimeRotation, ByTheDayWithTheSizeLimitAndDatedNames) {
    const fs::path path = FreshPath(TestName() + ".log");
    FakeClock clock{May17(23, 59)};
    FileListenerOptions options;
    options.rotateEvery = kez::host::RotationPeriod::Day;
    options.maxBytes = 200;
    options.keptFiles = 10;
    options.clock = clock.Source();
    auto opened = OpenOrFail(path, options);
    const auto log = [&](const wchar_t* text) { opened.listener->OnLog(2, text); };
    log(L"[D] 17th one");
    log(L"[D] 17th two");
    // Only 61 seconds have passed since the last line, but the date has changed. The calendar day
    // decides, not 24 hours of age.
    clock.now = May17(24, 0, 1);
    log(L"[D] 18th one");
    log(L"[D] 18th two, a longer line to pass the size limit of two hundred bytes................");
    // Each long line takes over 100 bytes with its stamp, so no two of them fit into one file of
    // 200, and this line and the next one each cause a rotation by size.
    log(L"[D] 18th three, a longer line to pass the size limit of two hundred bytes..............");
    log(L"[D] 18th four, a longer line to pass the size limit of two hundred bytes...............");
    clock.now = May17(48 + 5, 0);
    // The first line of the 19th moves the file with "18th four" away. That file is named after
    // the day it was written and not the day it was moved, so it becomes 2024-05-18.2.
    log(L"[D] 19th one");
    opened.listener.reset();

    const auto day17 = SplitLines(ReadFileBytes(Dated(path, "2024-05-17")));
    ASSERT_EQ(day17.size(), 2u);
    EXPECT_EQ(day17[0].substr(0, 24), "2024-05-17T23:59:00.000Z");
    // The first file of a day has no number. It holds "18th one" and "18th two", which fit
    // together, and the third and fourth lines follow under .1 and .2.
    EXPECT_EQ(LineCount(Dated(path, "2024-05-18")), 2u);
    EXPECT_EQ(LineCount(Dated(path, "2024-05-18.1")), 1u);
    EXPECT_NE(ReadFileBytes(Dated(path, "2024-05-18.2")).find("18th four"), std::string::npos);
    const auto live = SplitLines(ReadFileBytes(path));
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].substr(0, 24), "2024-05-19T05:00:00.000Z");
    EXPECT_FALSE(fs::exists(FileListener::RotatedPath(path, 1))) << "numbered names with a period";
}

TEST(FileListenerTimeRotation, ByTheHourKeepingTheNewestFiles) {
    const fs::path path = FreshPath(TestName() + ".log");
    FakeClock clock{May17(9, 30)};
    FileListenerOptions options;
    options.rotateEvery = kez::host::RotationPeriod::Hour;
    options.keptFiles = 2;
    options.clock = clock.Source();
    auto opened = OpenOrFail(path, options);
    // The hours 9 to 12 are rotated as the next hour begins and 13 stays live. Of the four rotated
    // files only the newest two, T11 and T12, are kept.
    for (int hour = 9; hour <= 13; ++hour) {
        clock.now = May17(hour, 30);
        opened.listener->OnLog(2, L"[H] line");
        clock.now += std::chrono::minutes(10);  // the same hour: no rotation
        opened.listener->OnLog(2, L"[H] line");
    }
    opened.listener.reset();
    EXPECT_FALSE(fs::exists(Dated(path, "2024-05-17T10")));
    EXPECT_EQ(LineCount(Dated(path, "2024-05-17T11")), 2u);
    EXPECT_EQ(LineCount(Dated(path, "2024-05-17T12")), 2u);
    EXPECT_EQ(LineCount(path), 2u);
}

// A file left by an earlier run on an earlier day goes under that day's name with the first
// new line, and rotated files older than the age limit go at opening, dated or numbered.
TEST(FileListenerTimeRotation, EarlierDaysRotateAtOnceAndOldFilesGo) {
    const fs::path path = FreshPath(TestName() + ".log");
    // Write times are set in the file system's own clock, whose epoch need not be that of
    // system_clock.
    const auto fileNow = fs::file_time_type::clock::now();
    const auto writeAged = [&](const fs::path& file, int days) {
        WriteFile(file, "old\n");
        fs::last_write_time(file, fileNow - std::chrono::hours(24 * days));
    };
    writeAged(path, 1);
    writeAged(Dated(path, "2000-01-01"), 10);
    // Both dated names say the year 2000, but this file was written two days ago. It must stay,
    // which shows that age is taken from the write time and not from the name.
    writeAged(Dated(path, "2000-01-02"), 2);
    writeAged(Dated(path, "notes"), 10);  // not a rotated file of ours
    FileListenerOptions options;
    options.rotateEvery = kez::host::RotationPeriod::Day;
    options.maxAgeDays = 7;
    auto opened = OpenOrFail(path, options);
    EXPECT_FALSE(fs::exists(Dated(path, "2000-01-01")));
    EXPECT_TRUE(fs::exists(Dated(path, "2000-01-02")));
    EXPECT_TRUE(fs::exists(Dated(path, "notes")));
    opened.listener->OnLog(2, L"[New] today");
    opened.listener.reset();
    EXPECT_EQ(LineCount(path), 1u);
    std::string yesterday;
    // The live file was written 24 hours ago, so the expected name comes from the real clock. The
    // first 10 characters of the time stamp are the date.
    kez::host::AppendIsoTimestamp(yesterday, Clock::now() - std::chrono::hours(24));
    EXPECT_EQ(ReadFileBytes(Dated(path, yesterday.substr(0, 10))), "old\n");

    const fs::path numbered = FreshPath(TestName() + "-numbered.log");
    writeAged(FileListener::RotatedPath(numbered, 1), 3);
    writeAged(FileListener::RotatedPath(numbered, 2), 30);
    // The age limit of 7 days is still set in the same options, so it now applies to numbered
    // files: 3 days old stays, 30 days old goes.
    options.rotateEvery = kez::host::RotationPeriod::None;
    // The result is dropped and the listener closes at once, since old files are removed by the
    // opening itself.
    OpenOrFail(numbered, options);
    EXPECT_TRUE(fs::exists(FileListener::RotatedPath(numbered, 1)));
    EXPECT_FALSE(fs::exists(FileListener::RotatedPath(numbered, 2)));
}

TEST(FileListenerOpen, ANamePatternTakesTheDateAndTheProcessId) {
    const std::string expected = "pattern-2024-05-17-" + std::to_string(getpid()) + ".log";
    // Called for its effect on the file of that name; the returned path is not needed, because the
    // listener has to work it out from the pattern.
    FreshPath(expected);
    FakeClock clock{May17(8, 0)};
    FileListenerOptions options;
    options.nameIsPattern = true;
    options.clock = clock.Source();
    auto opened = OpenOrFail(fs::current_path() / "pattern-{date}-{pid}.log", options);
    // Path() must give the name after replacement, as a caller cannot find the file by the
    // pattern.
    EXPECT_EQ(opened.listener->Path(), fs::current_path() / expected);
    opened.listener->OnLog(0, L"[P] here");
    EXPECT_EQ(LineCount(fs::current_path() / expected), 1u);
}

}  // namespace
