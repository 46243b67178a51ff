// POSIX paths in Windows form and back: any bytes go through unchanged, and only the byte
// "/" is a separator, so a folder whose name is not UTF-8 keeps its meaning.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/posix_path.h"
#include "trace/trace_config.h"

namespace {

// Converts sample paths to the wide form and back, then shows the effect in a real process. The
// Wide and Bytes helpers size their buffers for the worst case, one wide character per byte one
// way and four bytes per wide character the other, and the table tests compare both directions.
// The last test copies the running executable into oddly named folders and starts it there.
// PosixPathChild runs in that copy and hands its result back through a text file named by an
// environment variable.
std::wstring Wide(const std::string& bytes) {
    std::vector<wchar_t> buf(bytes.size() + 1);
    size_t n = WidePathFromPosix(bytes.c_str(), buf.data(), buf.size());
    EXPECT_LT(n, buf.size());
    return std::wstring(buf.data(), n);
}

std::string Bytes(const std::wstring& wide, bool* pOk = nullptr) {
    // The buffer starts zeroed and the result stops at the first NUL, so a refused conversion that
    // writes nothing comes back as "".
    std::vector<char> buf(wide.size() * 4 + 1);
    bool ok = PosixPathFromWide(wide.c_str(), buf.data(), buf.size());
    if (pOk) *pOk = ok;
    return buf.data();
}

struct Case {
    const char* name;
    std::string bytes;
    std::wstring wide;
};

TEST(PosixPath, BytesGoThroughUnchangedAndOnlySlashSeparates) {
    // A byte that is not part of valid UTF-8 becomes 0xDC00 plus its value, so 0xC0 travels as
    // 0xDCC0. A backslash in a name becomes 0xDC5C, as a plain one would read as a separator. That
    // literal is split because the hex escape would otherwise take in the b.
    const Case cases[] = {
        {"plain", "/a/b.ini", L"\\a\\b.ini"},
        {"utf-8 of every length", "/caf\xC3\xA9/\xE2\x82\xAC/\xF0\x9F\x98\x80", L"\\caf\u00E9\\\u20AC\\\U0001F600"},
        {"overlong slash", "/evil\xC0\xAF..\xC0\xAFother", L"\\evil\xDCC0\xDCAF..\xDCC0\xDCAFother"},
        {"overlong NUL", "/nul\xC0\x80tail", L"\\nul\xDCC0\xDC80tail"},
        {"Latin-1 byte", "/caf\xE9", L"\\caf\xDCE9"},
        {"surrogate", "/\xED\xA0\x80", L"\\\xDCED\xDCA0\xDC80"},
        {"past U+10FFFF", "/\xF4\x90\x80\x80", L"\\\xDCF4\xDC90\xDC80\xDC80"},
        {"lead byte out of range", "/\xF8\x88\x80\x80\x80", L"\\\xDCF8\xDC88\xDC80\xDC80\xDC80"},
        {"cut sequence", "/\xE2\x82/x", L"\\\xDCE2\xDC82\\x"},
        {"backslash in a name", "/a\\b",
         L"\\a\xDC5C"
         L"b"},
        {"three-byte overlong slash", "/a\xE0\x80\xAF", L"\\a\xDCE0\xDC80\xDCAF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Wide(c.bytes), c.wide);
        bool ok = false;
        EXPECT_EQ(Bytes(c.wide, &ok), c.bytes);
        EXPECT_TRUE(ok);
    }
}

TEST(PosixPath, WideTextThatNoBytesCanHoldIsRefused) {
    // 0xDC00 would stand for a NUL byte, which would end the path early.
    for (const wchar_t* psz : {L"\\a\xD800", L"\\a\xDC00", L"\\a\xDC7F", L"\\a\xDFFF"}) {
        bool ok = true;
        EXPECT_EQ(Bytes(psz, &ok), "");
        EXPECT_FALSE(ok);
    }
}

// The executable, copied into a folder named `folder` beside a decoy that a decoder which
// changes the name would read instead, reports the threshold of its own file.
const char* const kChildOut = "KEZ_POSIX_PATH_CHILD_OUT";

TEST(PosixPathChild, ReportsItsThreshold) {
    const char* pszOut = std::getenv(kChildOut);
    // In an ordinary run the variable is unset and the test is skipped; the parent sets it in the
    // forked child only.
    if (!pszOut) GTEST_SKIP() << "run by HostInAFolderNotUtf8ReadsItsOwnConfiguration";
    std::ofstream(pszOut) << ReadCfgInt(L"tracelevel", -1);
}

struct Folder {
    const char* name;
    std::string folder;
    std::string decoy;  // a file the name would turn into when decoded loosely, or empty
};

TEST(PosixPath, HostInAFolderNotUtf8ReadsItsOwnConfiguration) {
    char szSelf[4096] = {};
    // readlink adds no terminator; the zeroed array and the size less one supply it.
    ASSERT_GT(readlink("/proc/self/exe", szSelf, sizeof(szSelf) - 1), 0);
    const std::string base = std::filesystem::current_path().string() + "/folders";
    mkdir(base.c_str(), 0700);
    // A loose decoder would turn the first folder into evil/../other, which resolves to the decoy
    // only if both directories exist.
    mkdir((base + "/evil").c_str(), 0700);
    mkdir((base + "/other").c_str(), 0700);
    const Folder folders[] = {
        {"overlong slashes", base + "/evil\xC0\xAF..\xC0\xAFother", base + "/other/KezTraceCfg.ini"},
        {"overlong NUL", base + "/nul\xC0\x80tail", base + "/nul"},
        {"Latin-1 byte", base + "/caf\xE9", ""},
    };
    for (const Folder& f : folders) {
        SCOPED_TRACE(f.name);
        mkdir(f.folder.c_str(), 0700);
        std::ofstream(f.folder + "/KezTraceCfg.ini") << "[Log]\ntracelevel=3\n";
        if (!f.decoy.empty()) std::ofstream(f.decoy) << "[Log]\ntracelevel=5\n";
        const std::string exe = f.folder + "/host";
        {
            std::ifstream in(szSelf, std::ios::binary);
            std::ofstream out(exe, std::ios::binary);
            out << in.rdbuf();
        }
        ASSERT_EQ(chmod(exe.c_str(), 0700), 0);
        const std::string out = f.folder + "/threshold.txt";
        std::remove(out.c_str());
        pid_t pid = fork();
        if (pid == 0) {
            // The result tells the cases apart: 3 is the folder's own file, 5 the decoy, -1 the
            // default for a key not found, and -2 means no number was written.
            setenv(kChildOut, out.c_str(), 1);
            execl(exe.c_str(), exe.c_str(), "--gtest_filter=PosixPathChild.*", (char*)nullptr);
            // Reached only if execl fails; leaving here keeps the child from running the rest of
            // the parent's tests.
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        int threshold = -2;
        std::ifstream(out) >> threshold;
        EXPECT_EQ(threshold, 3);
    }
}

}  // namespace
