// The crash-safe queue's file against what other programs and other users may do to it and to
// the log: plant or link it, cut it, write the log too, leave the disk or descriptors short.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/async_file_listener.h"
#include "host/line_format.h"
#include "host/log_queue.h"
#include "host/platform/mapped_file.h"
#include "listener_test_support.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using kez::host::AsyncFileListener;
using kez::host::AsyncFileListenerOptions;
using kez::host::QueuePath;
using kez::host::RecoverQueue;

constexpr unsigned int kForeignUid = 12345;  // another local user

std::string LogName() { return "queue-" + TestName() + ".log"; }

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The queue a process left when it died: `lines` queued after the mark, none of them written
// (the mark holds the log's size and identity now). Gives the lines as the writer writes them.
std::vector<std::string> LeaveDeadQueue(const fs::path& log, const std::vector<std::wstring>& lines) {
    using namespace kez::host;
    constexpr uint64_t kCells = 256;
    std::string error;
    MapRefusal refusal = MapRefusal::None;
    auto file =
        MappedFile::Create(QueuePath(log), logqueue::kHeaderBytes + kCells * logqueue::kCellBytes, error, refusal);
    EXPECT_NE(file, nullptr) << error;
    std::vector<std::string> written;
    if (file == nullptr) {
        return written;
    }
    logqueue::Mark mark;
    FileSizeAndIdentity(log, mark.logSize, mark.logIdentity);
    logqueue::InitHeader(file->Data(), kCells, mark);
    logqueue::Ring ring(file->Data() + logqueue::kHeaderBytes, kCells, true);
    uint64_t cell = 0, seq = 1;
    const auto when = std::chrono::system_clock::now();
    for (const std::wstring& text : lines) {
        size_t chars = text.size();
        const uint64_t cells = logqueue::Ring::CellsFor(logqueue::Ring::Utf8Bytes(text.c_str(), chars, ~size_t(0)));
        ring.Reserve(cell, seq, static_cast<uint32_t>(cells));
        ring.Fill(cell, seq, when, KEZ_LEVEL_INFO, 4711, text.c_str(), text.size());
        std::string line;
        AppendLogLine(line, when, KEZ_LEVEL_INFO, 4711, text.c_str());
        written.push_back(line);
        cell += cells;
        ++seq;
    }
    return written;  // the mapping goes with `file`, as with the process
}

// How often each line occurs in the log, the recovery marks taken off.
std::map<std::string, int> Occurrences(const fs::path& log) {
    std::map<std::string, int> seen;
    for (std::string line : SplitLines(ReadFileBytes(log))) {
        for (const std::string marker : {"[recovered, possibly written before] ", "[recovered] "}) {
            const size_t at = line.find(marker);
            if (at != std::string::npos) line.erase(at, marker.size());
        }
        ++seen[line + "\n"];
    }
    return seen;
}

// A sole writer that died mid-run left some of its lines in the log, the last perhaps cut
// short: recovery writes each of the others once, and every line is there exactly once.
// With another writer's lines behind the mark, nothing is cut and the lines the queue holds
// go again, marked as possibly written before.
TEST(QueueRecovery, RemovesNothingItCannotProveItsOwn) {
    struct Case {
        const char* name;
        size_t alreadyWritten;  // of the queued lines, in the log beyond the mark
        size_t tornBytes;       // of the next one, cut short
        bool otherWriter;       // another process appended a line after the mark
        bool certain;           // recovery can tell what is there
    };
    const Case cases[] = {
        {"NothingWritten", 0, 0, false, true},    {"SomeWritten", 2, 0, false, true},
        {"LastOneTorn", 2, 10, false, true},      {"AllWritten", 4, 0, false, true},
        {"AnotherWriterOnly", 0, 0, true, false}, {"AnotherWriterBetween", 2, 0, true, false},
    };
    const std::string before = "2026-03-01T14:05:09.042Z INFO    4711 [Load] before the mark\n";
    const std::string other = "2026-03-01T14:05:09.050Z INFO    4802 [Other] a line of another process\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path log = FreshPath(LogName() + "." + c.name);
        fs::remove(QueuePath(log));
        WriteFile(log, before);
        const std::vector<std::string> queued =
            LeaveDeadQueue(log, {L"[Q] one", L"[Q] two \u00e9", L"[Q] three", L"[Q] four"});
        ASSERT_EQ(queued.size(), 4u);
        std::string beyond;
        for (size_t i = 0; i < c.alreadyWritten; ++i) beyond += queued[i];
        if (c.otherWriter) beyond += other;
        if (c.tornBytes != 0) beyond += queued[c.alreadyWritten].substr(0, c.tornBytes);
        std::ofstream(log, std::ios::binary | std::ios::app) << beyond;

        const kez::host::QueueRecovery recovery = RecoverQueue(log);
        EXPECT_EQ(recovery.error, "");
        EXPECT_FALSE(fs::exists(QueuePath(log)));
        const std::string bytes = ReadFileBytes(log);
        EXPECT_EQ(bytes.compare(0, before.size() + beyond.size() - c.tornBytes, before + beyond, 0,
                                before.size() + beyond.size() - c.tornBytes),
                  0)
            << "what was there before recovery was changed:\n"
            << bytes;
        const auto seen = Occurrences(log);
        for (size_t i = 0; i < queued.size(); ++i) {
            const auto it = seen.find(queued[i]);
            ASSERT_NE(it, seen.end()) << "lost: " << queued[i];
            if (c.certain) {
                EXPECT_EQ(it->second, 1) << queued[i];
            }
        }
        if (c.otherWriter) {
            EXPECT_EQ(seen.count(other), 1u);
        }
        EXPECT_EQ(bytes.find("possibly written before") != std::string::npos, !c.certain) << bytes;
        EXPECT_EQ(recovery.recoveredLines, queued.size() - c.alreadyWritten);
        EXPECT_EQ(recovery.uncertainLines, c.certain ? 0u : queued.size() - c.alreadyWritten);
    }
}

// A queue left under the name queue files had before is recovered like one of today's.
TEST(QueueRecovery, TheEarlierNameIsStillRecovered) {
    const fs::path log = FreshPath(LogName());
    fs::path earlier = log;
    earlier += ".queue";
    fs::remove(QueuePath(log));
    fs::remove(earlier);
    WriteFile(log, "");
    const auto queued = LeaveDeadQueue(log, {L"[Q] one \u00e9\u4e2d"});
    fs::rename(QueuePath(log), earlier);
    const auto recovery = RecoverQueue(log);
    EXPECT_EQ(recovery.error, "");
    EXPECT_EQ(recovery.recoveredLines, 1u);
    EXPECT_FALSE(fs::exists(earlier));
    EXPECT_EQ(Occurrences(log).count(queued[0]), 1u);
}

// After the death, another process rotated the log (or a link took its place): recovery
// finds its marked file neither live nor rotated under its identity, cuts nothing anywhere,
// and never writes through a link.
TEST(QueueRecovery, LeavesRotatedAndLinkedLogsAlone) {
    const std::string mine = "2026-03-01T14:05:09.042Z INFO    4711 [Load] mine\n";
    const std::string theirs = "2026-03-01T14:05:09.050Z INFO    4802 [Other] theirs\n";
    {
        const fs::path log = FreshPath(LogName() + ".rotated");
        fs::remove(QueuePath(log));
        WriteFile(log, mine);
        const auto queued = LeaveDeadQueue(log, {L"[Q] one", L"[Q] two"});
        std::ofstream(log, std::ios::binary | std::ios::app) << theirs;
        fs::rename(log, kez::host::RotatingFile::RotatedPath(log, 1));
        WriteFile(log, theirs);
        const auto recovery = RecoverQueue(log);
        EXPECT_EQ(recovery.error, "");
        EXPECT_EQ(ReadFileBytes(kez::host::RotatingFile::RotatedPath(log, 1)), mine + theirs);
        const std::string live = ReadFileBytes(log);
        EXPECT_EQ(live.compare(0, theirs.size(), theirs), 0) << live;
        EXPECT_EQ(Occurrences(log).count(queued[1]), 1u) << live;
    }
    std::error_code linkError;
    const fs::path victim = FreshPath(LogName() + ".victim");
    WriteFile(victim, theirs);
    const fs::path log = FreshPath(LogName() + ".linked");
    fs::remove(QueuePath(log));
    WriteFile(log, mine + mine);
    LeaveDeadQueue(log, {L"[Q] one"});
    fs::remove(log);
    fs::create_symlink(victim, log, linkError);
    if (linkError) {
        GTEST_SKIP() << "no symbolic links here: " << linkError.message();
    }
    const auto recovery = RecoverQueue(log);
    EXPECT_NE(recovery.error.find("link"), std::string::npos) << recovery.error;
    EXPECT_EQ(recovery.leftLines, 1u);
    EXPECT_EQ(ReadFileBytes(victim), theirs);
    EXPECT_TRUE(fs::exists(QueuePath(log))) << "the only copy of its line";
    fs::remove(log);
    fs::remove(QueuePath(log));
}

// What another user, or a mistake, may leave where the queue file goes: the listener uses
// none of it, changes none of it and follows no link, and keeps its queue in memory, saying
// why. Recovery leaves it as it is.
TEST(QueueFile, WhatIsNotOursIsLeftAlone) {
    struct Case {
        const char* name;
        const char* why;
    };
    std::vector<Case> cases = {{"DanglingLink", "link"}, {"LinkToAFile", "link"}, {"HardLink", "more than one name"}};
#if !defined(_WIN32)
    cases.push_back({"AnotherUsers", "another user"});
    cases.push_back({"WritableByOthers", "written by other users"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path log = FreshPath(LogName() + "." + c.name);
        const fs::path queue = QueuePath(log);
        const fs::path target = FreshPath(LogName() + "." + c.name + ".target");
        fs::remove(queue);
        fs::remove(target);
        const std::string planted(8192, 'p');
        std::error_code error;
        const std::string name = c.name;
        if (name == "DanglingLink") {
            fs::create_symlink(target, queue, error);
        } else if (name == "LinkToAFile") {
            WriteFile(target, planted);
            fs::create_symlink(target, queue, error);
        } else if (name == "HardLink") {
            WriteFile(target, planted);
            fs::create_hard_link(target, queue, error);
        } else {
            WriteFile(queue, planted);
#if !defined(_WIN32)
            if (name == "AnotherUsers") {
                ASSERT_EQ(::chmod(queue.c_str(), 0600), 0);
                if (::lchown(queue.c_str(), kForeignUid, kForeignUid) != 0) {
                    GTEST_SKIP() << "cannot give a file to another user here";
                }
            } else {
                ASSERT_EQ(::chmod(queue.c_str(), 0666), 0);
            }
#endif
        }
        if (error) {
            std::printf("%s: cannot make the link here (%s); case left out\n", c.name, error.message().c_str());
            continue;
        }
        auto opened = AsyncFileListener::Open(log);
        ASSERT_TRUE(opened) << opened.error;
        EXPECT_FALSE(opened.listener->CrashSafe());
        EXPECT_NE(opened.error.find(c.why), std::string::npos) << opened.error;
        opened.listener->OnLog(KEZ_LEVEL_INFO, L"[Load] a secret");
        opened.listener->Close();
        EXPECT_EQ(SplitLines(ReadFileBytes(log)).size(), 1u);
        EXPECT_TRUE(fs::exists(fs::symlink_status(queue))) << "removed";
        if (name == "DanglingLink") {
            EXPECT_FALSE(fs::exists(target)) << "followed the link";
        } else if (name == "LinkToAFile" || name == "HardLink") {
            EXPECT_EQ(ReadFileBytes(target), planted);
        } else {
            EXPECT_EQ(ReadFileBytes(queue), planted);
        }
        const auto recovery = RecoverQueue(log);
        EXPECT_NE(recovery.error.find(c.why), std::string::npos) << recovery.error;
        EXPECT_TRUE(fs::exists(fs::symlink_status(queue))) << "removed by recovery";
        fs::remove(queue);
        fs::remove(target);
    }
}

// With a pattern in the log's name, Open recovers the queue each dead process of that pattern
// left in the folder, each into its own log, and removes it; a live listener's queue stays,
// and so do queues of names the pattern does not give.
TEST(QueueRecovery, APatternRecoversEveryOrphanedQueue) {
    struct Case {
        const char* pattern;
        std::vector<std::string> dead;
        const char* unrelated;
        const char* live;
    };
    const Case cases[] = {
        {"app-{pid}.log", {"app-111.log", "app-2222.log"}, "app-x1.log", "app-333.log"},
        {"day-{date}.log", {"day-2026-02-28.log", "day-2026-03-01.log"}, "day-2026-3-01.log", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const fs::path dir = fs::current_path() / ("pattern-" + TestName());
        fs::remove_all(dir);
        fs::create_directory(dir);
        std::map<std::string, std::string> expected;
        for (const std::string& name : c.dead) {
            WriteFile(dir / name, "");
            const std::wstring text = L"[Q] from " + std::wstring(name.begin(), name.end());
            expected[name] = LeaveDeadQueue(dir / name, {text})[0];
        }
        LeaveDeadQueue(dir / c.unrelated, {L"[Q] not of the pattern"});
        std::unique_ptr<AsyncFileListener> live;
        if (c.live != nullptr) {
            live = std::move(AsyncFileListener::Open(dir / c.live).listener);
            ASSERT_TRUE(live && live->CrashSafe());
        }
        AsyncFileListenerOptions options;
        options.file.nameIsPattern = true;
        auto opened = AsyncFileListener::Open(dir / c.pattern, options);
        ASSERT_TRUE(opened) << opened.error;
        EXPECT_EQ(opened.error, "");
        EXPECT_EQ(opened.listener->RecoveredLines(), c.dead.size());
        opened.listener->Close();
        for (const auto& [name, line] : expected) {
            EXPECT_FALSE(fs::exists(QueuePath(dir / name))) << name;
            EXPECT_EQ(Occurrences(dir / name).count(line), 1u) << name;
        }
        EXPECT_TRUE(fs::exists(QueuePath(dir / c.unrelated)));
        if (live != nullptr) {
            EXPECT_TRUE(fs::exists(QueuePath(dir / c.live)));
            live->Close();
        }
        fs::remove_all(dir);
    }
}

#if !defined(_WIN32)
// A real queue of this user's, given away to another, or planted by one: recovery takes
// nothing from it and cuts nothing in the log, whatever its mark says.
TEST(QueueFile, AnotherUsersQueueIsNeverRecovered) {
    const fs::path log = FreshPath(LogName());
    fs::remove(QueuePath(log));
    const std::string kept = "2026-03-01T14:05:09.042Z INFO    4711 [Load] kept\n";
    WriteFile(log, kept + kept);
    LeaveDeadQueue(log, {L"[Q] planted"});
    fs::resize_file(log, kept.size());  // the mark now lies beyond the log's end
    WriteFile(log, kept + kept + kept);
    if (::lchown(QueuePath(log).c_str(), kForeignUid, kForeignUid) != 0) {
        GTEST_SKIP() << "cannot give a file to another user here";
    }
    for (bool byOpen : {false, true}) {
        SCOPED_TRACE(byOpen ? "Open" : "RecoverQueue");
        std::string error;
        uint64_t recovered = 0;
        if (byOpen) {
            auto opened = AsyncFileListener::Open(log);
            ASSERT_TRUE(opened);
            error = opened.error;
            recovered = opened.listener->RecoveredLines();
            EXPECT_FALSE(opened.listener->CrashSafe());
        } else {
            const auto recovery = RecoverQueue(log);
            error = recovery.error;
            recovered = recovery.recoveredLines;
        }
        EXPECT_NE(error.find("another user"), std::string::npos) << error;
        EXPECT_EQ(recovered, 0u);
        EXPECT_EQ(ReadFileBytes(log), kept + kept + kept);
        EXPECT_TRUE(fs::exists(QueuePath(log)));
    }
    fs::remove(QueuePath(log));
}

// The queue file is this user's alone, its blocks on the disk from the start (a sparse one
// faults at the first store into a page the disk has no room for), under a name that log
// clean-up patterns do not take.
TEST(QueueFile, IsPrivateReservedAndOutOfTheLogPatterns) {
    const fs::path log = FreshPath(LogName());
    auto opened = AsyncFileListener::Open(log);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(opened.listener->CrashSafe()) << opened.error;
    struct stat info {};
    ASSERT_EQ(::lstat(QueuePath(log).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_GE(static_cast<uint64_t>(info.st_blocks) * 512, static_cast<uint64_t>(info.st_size));
    EXPECT_LE(static_cast<uint64_t>(info.st_size), uint64_t(4) << 20) << "the default queue's memory";
    for (const char* pattern : {"*.log", "*.log.*"}) {
        EXPECT_NE(::fnmatch(pattern, QueuePath(log).filename().c_str(), 0), 0) << pattern;
    }
    opened.listener->Close();
}

// Another process cuts the queue file under a live listener (a clean-up tool, a rotation
// with copytruncate): the process goes on, the listener says so in the log and to onError,
// and keeps its queue in memory; the lines logged after the cut all arrive.
TEST(QueueFile, ACutQueueFileDoesNotEndTheProcess) {
#if defined(__SANITIZE_THREAD__)
    // The pages cut off are replaced under threads that may be reading them (what they read
    // is gone with the cut either way), which the race detector reports as a race.
    GTEST_SKIP() << "pages replaced under running threads: not for the race detector";
#endif
    for (const uint64_t keep : {uint64_t(0), uint64_t(4096 + 64 * 64)}) {
        SCOPED_TRACE("cut to " + std::to_string(keep));
        const fs::path log = FreshPath(LogName() + "." + std::to_string(keep));
        AsyncFileListenerOptions options;
        std::vector<std::string> errors;
        options.file.onError = [&](const std::string& message) { errors.push_back(message); };
        auto opened = AsyncFileListener::Open(log, options);
        ASSERT_TRUE(opened);
        ASSERT_TRUE(opened.listener->CrashSafe());
        AsyncFileListener& listener = *opened.listener;
        RunWriters(2, 500, [&](const wchar_t* line) { listener.OnLog(KEZ_LEVEL_INFO, line); });
        listener.Flush();
        ASSERT_EQ(::truncate(QueuePath(log).c_str(), static_cast<off_t>(keep)), 0);
        RunWriters(2, 3000, [&](const wchar_t* line) { listener.OnLog(KEZ_LEVEL_INFO, line); });
        listener.Flush();
        EXPECT_FALSE(listener.CrashSafe());
        listener.Close();
        const std::string bytes = ReadFileBytes(log);
        EXPECT_NE(bytes.find("was cut by another process"), std::string::npos);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("was cut"), std::string::npos) << errors[0];
        EXPECT_EQ(listener.AcceptedLines(), 7000u);
        size_t lines = 0;
        for (const std::string& line : SplitLines(bytes)) {
            lines += line.find("[Load] ") != std::string::npos;
        }
        EXPECT_EQ(lines + listener.DroppedLines(), 7000u);
    }
}

// A fault of memory that is not a queue's still reaches whoever handled SIGBUS before the
// kit, or, with nobody, ends the process as it would without the kit. Each case in a fresh
// process, so that the kit's handler comes after the one the case sets up.
bool g_bPreviousRan = false;
long g_lPageBytes = 4096;

void PreviousHandler(int, siginfo_t* info, void*) {
    g_bPreviousRan = true;
    const uintptr_t page = reinterpret_cast<uintptr_t>(info->si_addr) & ~uintptr_t(g_lPageBytes - 1);
    ::mmap(reinterpret_cast<void*>(page), g_lPageBytes, PROT_READ | PROT_WRITE, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS,
           -1, 0);
}

// Maps a file, cuts it, and stores into the part cut off.
void FaultOutsideTheQueue(const fs::path& path) {
    g_lPageBytes = ::sysconf(_SC_PAGESIZE);
    WriteFile(path, std::string(2 * g_lPageBytes, 'x'));
    const int fd = ::open(path.c_str(), O_RDWR);
    auto* bytes =
        static_cast<volatile char*>(::mmap(nullptr, 2 * g_lPageBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ::ftruncate(fd, 0);
    bytes[g_lPageBytes] = 'y';
}

TEST(QueueFile, OtherFaultsGoWhereTheyWentBefore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path log = FreshPath(LogName());
    const fs::path other = FreshPath(LogName() + ".other");
    EXPECT_EXIT(
        {
            struct sigaction previous {};
            previous.sa_sigaction = PreviousHandler;
            previous.sa_flags = SA_SIGINFO;
            ::sigaction(SIGBUS, &previous, nullptr);
            auto opened = AsyncFileListener::Open(log);
            if (!opened || !opened.listener->CrashSafe()) std::_Exit(2);
            FaultOutsideTheQueue(other);
            opened.listener->Close();
            std::_Exit(g_bPreviousRan ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            auto opened = AsyncFileListener::Open(log);
            if (!opened || !opened.listener->CrashSafe()) std::_Exit(0);
            FaultOutsideTheQueue(other);
            std::_Exit(0);  // survived a fault nobody handled
        },
        [](int status) { return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0); }, "");
}

// With no descriptor to spare, recovery cannot open the queue: it keeps it and says so, and
// the next try, with descriptors, recovers it.
TEST(QueueRecovery, KeepsAQueueItCannotOpen) {
    const fs::path log = FreshPath(LogName());
    fs::remove(QueuePath(log));
    WriteFile(log, "");
    const auto queued = LeaveDeadQueue(log, {L"[Q] one", L"[Q] two"});
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    int highest = ::dup(0);
    ASSERT_GE(highest, 0);
    ::close(highest);
    struct rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(highest);  // every descriptor below is taken
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    const auto starved = RecoverQueue(log);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_NE(starved.error, "");
    EXPECT_EQ(starved.recoveredLines, 0u);
    EXPECT_TRUE(fs::exists(QueuePath(log)));
    const auto again = RecoverQueue(log);
    EXPECT_EQ(again.error, "");
    EXPECT_EQ(again.recoveredLines, 2u);
    EXPECT_EQ(Occurrences(log).count(queued[1]), 1u);
    EXPECT_FALSE(fs::exists(QueuePath(log)));
}

// A log that takes only some of the recovered lines (a full disk, here a file size limit):
// recovery says how many it wrote, how many are left and why, keeps the queue, and the next
// try writes the rest; every line ends up in the log once.
TEST(QueueRecovery, PartialRecoveryKeepsTheRest) {
    const fs::path log = FreshPath(LogName());
    fs::remove(QueuePath(log));
    WriteFile(log, "");
    std::vector<std::wstring> texts;
    for (int i = 0; i < 40; ++i) {
        texts.push_back(L"[Q] line " + std::to_wstring(i) + L" " + std::wstring(40, L'x'));
    }
    const auto queued = LeaveDeadQueue(log, texts);
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    struct rlimit tight = saved;
    tight.rlim_cur = 2000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    const auto partial = RecoverQueue(log);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_GT(partial.recoveredLines, 0u);
    EXPECT_GT(partial.leftLines, 0u);
    EXPECT_EQ(partial.recoveredLines + partial.leftLines, queued.size());
    EXPECT_NE(partial.error.find("left"), std::string::npos) << partial.error;
    EXPECT_NE(partial.error.find("too large"), std::string::npos) << partial.error;
    EXPECT_TRUE(fs::exists(QueuePath(log)));

    const auto rest = RecoverQueue(log);
    EXPECT_EQ(rest.error, "");
    EXPECT_EQ(rest.recoveredLines, partial.leftLines);
    EXPECT_FALSE(fs::exists(QueuePath(log)));
    const auto seen = Occurrences(log);
    for (const std::string& line : queued) {
        const auto it = seen.find(line);
        ASSERT_NE(it, seen.end()) << "lost: " << line;
        EXPECT_EQ(it->second, 1) << line;
    }
}
#endif

// Sizes that wrap or exceed what a process can map are refused with a message, and no queue
// file is made for them; large but sound ones work.
TEST(QueueFile, SizeOptionsAreChecked) {
    struct Case {
        size_t queueLines, reservedLineChars;
        bool opens;
    };
    const size_t most = ~size_t(0);
    const Case cases[] = {
        {most, 256, false},
        {most / 64 + 1, 256, false},
        {8192, most, false},
        {8192, most / sizeof(wchar_t) + 1, false},
        {size_t(1) << 20, 4096, false},
        {8192, 256, true},
        {65536, 64, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.queueLines) + " lines of " + std::to_string(c.reservedLineChars));
        const fs::path log = FreshPath(LogName());
        AsyncFileListenerOptions options;
        options.queueLines = c.queueLines;
        options.reservedLineChars = c.reservedLineChars;
        auto opened = AsyncFileListener::Open(log, options);
        EXPECT_EQ(static_cast<bool>(opened), c.opens) << opened.error;
        if (!c.opens) {
            EXPECT_NE(opened.error.find("queue too large"), std::string::npos) << opened.error;
            EXPECT_FALSE(fs::exists(QueuePath(log)));
            continue;
        }
        ASSERT_TRUE(opened.listener->CrashSafe()) << opened.error;
        opened.listener->OnLog(KEZ_LEVEL_INFO, L"[Load] line");
        opened.listener->Close();
        EXPECT_EQ(SplitLines(ReadFileBytes(log)).size(), 1u);
    }
}

}  // namespace
