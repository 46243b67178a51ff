// The file listener meeting a hostile file system: a full disk, a file deleted or moved away
// while open, a directory where rotation is refused. Every line either reaches the file
// whole or is counted, and the file says so once writing works again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "host/file_listener.h"
#include "listener_test_support.h"

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#endif

namespace {

using kez::host::FileListener;
using kez::host::FileListenerOptions;
namespace fs = std::filesystem;

// The time the listener sees, moved on by the test.
struct FakeClock {
    std::chrono::system_clock::time_point now{std::chrono::hours(24 * 20000)};
    std::function<std::chrono::system_clock::time_point()> Source() {
        return [this] { return now; };
    }
};

struct Errors {
    std::vector<std::string> told;
    std::function<void(const std::string&)> Sink() {
        return [this](const std::string& error) { told.push_back(error); };
    }
};

// The number the listener's own "N lines dropped: ..." line gives, or -1.
long DroppedNoticeCount(const std::string& line) {
    const size_t at = line.find("[KezTrace2Host] ");
    long count = -1;
    if (at == std::string::npos || std::sscanf(line.c_str() + at, "[KezTrace2Host] %ld line", &count) != 1) {
        return -1;
    }
    return line.find(count == 1 ? " line dropped: " : " lines dropped: ") != std::string::npos ? count : -1;
}

// Every line in the listeners' form, nothing torn at the end.
void ExpectWholeLines(const fs::path& path) {
    const std::string bytes = ReadFileBytes(path);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\n') << "torn last line";
    for (const std::string& line : SplitLines(bytes)) {
        ParsedLine parsed;
        EXPECT_TRUE(ParseLine(line, parsed)) << line.substr(0, 200);
    }
}

// A file that takes no byte: every line is counted as dropped, and the host is told once,
// with the system's reason. Skips where the file is not there to open, unless it must be.
void ExpectEveryLineCountedOnAFullFile(const char* path, bool mustOpen) {
    Errors errors;
    FileListenerOptions options;
    options.maxBytes = 0;  // never rotate a device
    options.onError = errors.Sink();
    auto opened = FileListener::Open(path, options);
    ASSERT_TRUE(opened || !mustOpen) << opened.error;
    if (!opened) {
        GTEST_SKIP() << "cannot open " << path << ": " << opened.error;
    }
    for (int i = 0; i < 10; ++i) {
        opened.listener->OnLog(i % 3, L"[Full] line");
    }
    opened.listener->Flush();
    EXPECT_EQ(opened.listener->DroppedLines(), 10u);
    ASSERT_EQ(errors.told.size(), 1u);
    EXPECT_NE(errors.told[0].find(std::strerror(ENOSPC)), std::string::npos) << errors.told[0];
}

#ifdef __linux__

size_t CountContaining(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

// A tmpfs of the test's own, so that a full disk hits nobody else; skips where the test may
// not mount.
class SmallDisk {
public:
    explicit SmallDisk(const char* size) : m_oDir(FreshPath(TestName() + ".disk")) {
        fs::create_directories(m_oDir);
        const std::string options = std::string("size=") + size;
        if (::mount("tmpfs", m_oDir.c_str(), "tmpfs", 0, options.c_str()) == 0) {
            m_bMounted = true;
        } else {
            m_sWhy = std::strerror(errno);
        }
    }
    ~SmallDisk() {
        if (m_bMounted) {
            ::umount2(m_oDir.c_str(), MNT_DETACH);
        }
    }
    bool Mounted() const { return m_bMounted; }
    const std::string& Why() const { return m_sWhy; }
    fs::path operator/(const char* name) const { return m_oDir / name; }

private:
    fs::path m_oDir;
    bool m_bMounted = false;
    std::string m_sWhy;
};

#define MOUNT_OR_SKIP(disk) \
    if (!(disk).Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << (disk).Why() << "): full-disk case not run"

// A 64 KiB disk fills up under 2,000 lines from four threads: each line is in the file
// whole or counted, and once there is room again the file says how many were lost and why.
TEST(FileFaults, AFullDiskLosesNoLineUncountedAndTearsNone) {
    for (const bool everyLine : {true, false}) {
        SCOPED_TRACE(everyLine ? "flushing every line" : "buffered");
        SmallDisk disk("64k");
        MOUNT_OR_SKIP(disk);
        const fs::path path = disk / "trace.log";
        const fs::path filler = disk / "filler";
        std::ofstream(filler, std::ios::binary) << std::string(24 * 1024, 'f');
        Errors errors;
        FileListenerOptions options;
        options.maxBytes = 0;
        options.flushEveryLine = everyLine;
        options.onError = errors.Sink();
        auto opened = FileListener::Open(path, options);
        ASSERT_TRUE(opened) << opened.error;
        constexpr int kThreads = 4, kLines = 500;
        RunWriters(kThreads, kLines, [&](const wchar_t* line) { opened.listener->OnLog(2, line); });
        opened.listener->Flush();
        const uint64_t dropped = opened.listener->DroppedLines();
        ASSERT_GT(dropped, 0u) << "the disk did not fill";
        ASSERT_EQ(errors.told.size(), 1u) << "one fault, told once";
        EXPECT_NE(errors.told[0].find("trace.log"), std::string::npos) << errors.told[0];
        EXPECT_NE(errors.told[0].find(std::strerror(ENOSPC)), std::string::npos) << errors.told[0];
        ExpectWholeLines(path);
        EXPECT_EQ(CountContaining(SplitLines(ReadFileBytes(path)), "[Load] t=") + dropped,
                  static_cast<uint64_t>(kThreads * kLines));

        fs::remove(filler);
        opened.listener->OnLog(0, L"[After] room again");
        const auto lines = SplitLines(ReadFileBytes(path));
        ASSERT_GE(lines.size(), 2u);
        // Between two spells of a full disk a notice may get in; together they tell all.
        long told = 0;
        for (const std::string& line : lines) {
            told += std::max(DroppedNoticeCount(line), 0L);
        }
        EXPECT_EQ(told, static_cast<long>(dropped));
        EXPECT_GT(DroppedNoticeCount(lines[lines.size() - 2]), 0) << lines[lines.size() - 2];
        EXPECT_NE(lines[lines.size() - 2].find(std::strerror(ENOSPC)), std::string::npos) << lines[lines.size() - 2];
        EXPECT_NE(lines.back().find("[After] room again"), std::string::npos);
        EXPECT_EQ(opened.listener->DroppedLines(), dropped);
        ExpectWholeLines(path);
    }
}

// /dev/full takes nothing: every line is counted, the host told once.
TEST(FileFaults, DevFullCountsEveryLine) { ExpectEveryLineCountedOnAFullFile("/dev/full", false); }

TEST(FileFaults, ADeletedFileIsNoticedWithinASecondAndOpenedAgain) {
    const fs::path path = FreshPath(TestName() + ".log");
    FakeClock clock;
    Errors errors;
    FileListenerOptions options;
    options.flushEveryLine = true;
    options.clock = clock.Source();
    options.onError = errors.Sink();
    auto opened = FileListener::Open(path, options);
    ASSERT_TRUE(opened) << opened.error;
    opened.listener->OnLog(2, L"[Del] before");
    clock.now += std::chrono::milliseconds(1500);
    opened.listener->OnLog(2, L"[Del] seen in place");
    fs::remove(path);
    clock.now += std::chrono::milliseconds(200);
    opened.listener->OnLog(2, L"[Del] into the void 1");
    opened.listener->OnLog(2, L"[Del] into the void 2");
    EXPECT_FALSE(fs::exists(path)) << "noticed sooner than needed: a system call per line?";
    clock.now += std::chrono::milliseconds(1000);
    opened.listener->OnLog(2, L"[Del] after");
    ASSERT_TRUE(fs::exists(path));
    const auto lines = SplitLines(ReadFileBytes(path));
    ASSERT_EQ(lines.size(), 2u);
    // The line written in the check's own flush and the two after it went with the file.
    EXPECT_EQ(DroppedNoticeCount(lines[0]), 3) << lines[0];
    EXPECT_NE(lines[0].find("deleted"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("[Del] after"), std::string::npos);
    EXPECT_EQ(opened.listener->DroppedLines(), 3u);
    ASSERT_EQ(errors.told.size(), 1u);
    EXPECT_NE(errors.told[0].find("deleted"), std::string::npos) << errors.told[0];
}

// Moved away, the old file keeps its lines: nothing is lost, the new file says what happened.
// At a rotation the check comes at once, however recent the last one.
TEST(FileFaults, AFileMovedAwayIsNoticedAtTheNextRotation) {
    const fs::path path = FreshPath(TestName() + ".log");
    fs::path moved = path;
    moved += ".moved";
    FakeClock clock;
    FileListenerOptions options;
    options.flushEveryLine = true;
    options.maxBytes = 300;
    options.clock = clock.Source();
    auto opened = FileListener::Open(path, options);
    ASSERT_TRUE(opened) << opened.error;
    opened.listener->OnLog(2, L"[Mv] one");
    fs::rename(path, moved);
    opened.listener->OnLog(2, L"[Mv] two");
    EXPECT_FALSE(fs::exists(path));
    opened.listener->OnLog(2, (L"[Mv] " + std::wstring(300, L'x')).c_str());
    opened.listener.reset();
    EXPECT_EQ(SplitLines(ReadFileBytes(moved)).size(), 2u);
    const auto lines = SplitLines(ReadFileBytes(path));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("moved away or replaced"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("[Mv] xxx"), std::string::npos);
    EXPECT_FALSE(fs::exists(FileListener::RotatedPath(path, 1))) << "the new file was rotated for nothing";
}

// Makes a directory refuse renames and new names, or allow them again; false (errno set)
// where the file system or the user cannot.
bool SetImmutable(const fs::path& dir, bool on) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return done;
}

// A log in a folder of a small file system of the test's own, which the test can make
// refuse renames (immutable for root, who ignores permissions).
class RefusedRotation : public ::testing::Test {
protected:
    void SetUp() override {
        MOUNT_OR_SKIP(m_disk);
        fs::create_directories(dir);
    }
    SmallDisk m_disk{"1m"};
    const fs::path dir = m_disk / "logs";
    const fs::path path = dir / "trace.log";
};

// The failure is told once, the file keeps growing by whole lines, and rotation is tried
// again at the next size limit and works once the directory allows it.
TEST_F(RefusedRotation, IsToldOnceAndTriedAgain) {
    Errors errors;
    FileListenerOptions options;
    options.flushEveryLine = true;
    options.maxBytes = 1000;
    options.keptFiles = 3;
    options.onError = errors.Sink();
    auto opened = FileListener::Open(path, options);
    ASSERT_TRUE(opened) << opened.error;

    if (!SetImmutable(dir, true)) GTEST_SKIP() << "cannot make the directory immutable: " << std::strerror(errno);
    for (int i = 0; i < 80; ++i) opened.listener->OnLog(2, L"[Ro] a line of some forty characters");
    SetImmutable(dir, false);
    EXPECT_FALSE(fs::exists(FileListener::RotatedPath(path, 1)));
    EXPECT_GT(fs::file_size(path), 3 * options.maxBytes) << "too few lines to have tried rotating several times";
    ASSERT_EQ(errors.told.size(), 1u);
    EXPECT_NE(errors.told[0].find("cannot rotate"), std::string::npos) << errors.told[0];
    EXPECT_EQ(CountContaining(SplitLines(ReadFileBytes(path)), "cannot rotate the file"), 1u);
    EXPECT_EQ(opened.listener->DroppedLines(), 0u);

    int more = 0;
    while (more < 100 && !fs::exists(FileListener::RotatedPath(path, 1))) {
        opened.listener->OnLog(2, L"[Ro] a line of some forty characters");
        ++more;
    }
    EXPECT_LT(more, 100) << "rotation not tried again";
    EXPECT_EQ(errors.told.size(), 1u);
}

// A size limit meant as none (the largest value) stays one after a refused rotation: the
// size then plus the limit must not wrap, which would rotate at the next line that can.
TEST_F(RefusedRotation, LeavesTheLargestSizeLimitNone) {
    FakeClock clock;
    FileListenerOptions options;
    options.flushEveryLine = true;
    options.maxBytes = UINT64_MAX;
    options.rotateEvery = kez::host::RotationPeriod::Day;
    options.clock = clock.Source();
    options.onError = [](const std::string&) {};
    auto opened = FileListener::Open(path, options);
    ASSERT_TRUE(opened) << opened.error;
    opened.listener->OnLog(2, L"[Big] before");
    if (!SetImmutable(dir, true)) GTEST_SKIP() << "cannot make the directory immutable: " << std::strerror(errno);
    clock.now += std::chrono::hours(24);
    opened.listener->OnLog(2, L"[Big] the day's rotation refused");
    SetImmutable(dir, false);
    for (int i = 0; i < 5; ++i) opened.listener->OnLog(2, (L"[Big] line " + std::to_wstring(i)).c_str());
    opened.listener.reset();
    EXPECT_EQ(CountContaining(SplitLines(ReadFileBytes(path)), "[Big] "), 7u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "rotated with no limit reached and no new period";
}

#endif  // __linux__

#ifdef _WIN32
// Kernel functions the test needs, declared here as the kit declares its own.
extern "C" {
__declspec(dllimport) void* __stdcall CreateFileW(const wchar_t*, unsigned long, unsigned long, void*, unsigned long,
                                                  unsigned long, void*);
__declspec(dllimport) int __stdcall LockFile(void*, unsigned long, unsigned long, unsigned long, unsigned long);
__declspec(dllimport) int __stdcall UnlockFile(void*, unsigned long, unsigned long, unsigned long, unsigned long);
__declspec(dllimport) int __stdcall CloseHandle(void*);
__declspec(dllimport) void* __stdcall GetModuleHandleW(const wchar_t*);
__declspec(dllimport) void* __stdcall GetProcAddress(void*, const char*);
}

bool UnderWine() {
    void* ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Under Wine the Unix /dev/full is a file the system refuses every byte of: the Windows
// build's full-disk path, met through the same calls as on a full Windows volume.
TEST(FileFaults, AFullFileCountsEveryLineUnderWine) {
    if (!UnderWine()) {
        GTEST_SKIP() << "needs Wine's view of /dev/full";
    }
    ExpectEveryLineCountedOnAFullFile("Z:\\dev\\full", true);
}

// A region locked by another handle refuses the listener's writes: the same path as a full
// disk, through what Windows offers a test.
TEST(FileFaults, ALockedFileLosesNoLineUncountedAndTearsNone) {
    const fs::path path = FreshPath(TestName() + ".log");
    Errors errors;
    FileListenerOptions options;
    options.flushEveryLine = true;
    options.maxBytes = 0;
    options.onError = errors.Sink();
    auto opened = FileListener::Open(path, options);
    ASSERT_TRUE(opened) << opened.error;
    opened.listener->OnLog(2, L"[Lock] before");
    constexpr unsigned long kGenericRead = 0x80000000, kShareAll = 7, kOpenExisting = 3;
    void* other = CreateFileW(path.c_str(), kGenericRead, kShareAll, nullptr, kOpenExisting, 0, nullptr);
    ASSERT_NE(other, reinterpret_cast<void*>(-1));
    ASSERT_NE(LockFile(other, 0, 0, 0x10000000, 0), 0);
    {
        std::FILE* probe = _wfopen(path.c_str(), L"ab");
        ASSERT_NE(probe, nullptr);
        const bool refused = std::fputs("probe\n", probe) < 0 || std::fflush(probe) != 0;
        std::fclose(probe);
        if (!refused) {
            UnlockFile(other, 0, 0, 0x10000000, 0);
            CloseHandle(other);
            GTEST_SKIP() << "this system does not hold writers to a locked region (Wine does not)";
        }
    }
    for (int i = 0; i < 5; ++i) {
        opened.listener->OnLog(2, L"[Lock] refused");
    }
    UnlockFile(other, 0, 0, 0x10000000, 0);
    CloseHandle(other);
    EXPECT_EQ(opened.listener->DroppedLines(), 5u);
    ASSERT_EQ(errors.told.size(), 1u) << "one fault, told once";
    opened.listener->OnLog(2, L"[Lock] after");
    const auto lines = SplitLines(ReadFileBytes(path));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("[Lock] before"), std::string::npos);
    EXPECT_EQ(DroppedNoticeCount(lines[1]), 5) << lines[1];
    EXPECT_NE(lines[2].find("[Lock] after"), std::string::npos);
    ExpectWholeLines(path);
}
#endif  // _WIN32

}  // namespace
