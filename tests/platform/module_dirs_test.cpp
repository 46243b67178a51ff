// The directory cache and the loaders: the fill rules against made-up system answers, the
// load order with two small test libraries in directories of our own, and the real
// directories of the system.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/library_loader.h"
#include "platform/module_dirs.h"
#include "platform/module_path.h"
#include "platform/os_wrappers.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// ---- Made-up answers of the system ----------------------------------------------------

struct FakeOs {
    std::wstring host, own, system, windows;  // empty: the call fails
    bool hasThisModule = true;
    OsDword lastError = 0;
    // Atomic because the concurrent test may enter the fakes from several threads at once.
    std::atomic<int> moduleNameCalls{0}, systemCalls{0};

    // Resets member by member, since the atomic counters make the struct impossible to assign as a
    // whole.
    void Reset() {
        host = own = system = windows = L"";
        hasThisModule = true;
        lastError = 0;
        moduleNameCalls = 0;
        systemCalls = 0;
    }
};
FakeOs g_fake;

// Writes n characters and a zero, so p needs room for n + 1.
void Copy(const std::wstring& s, wchar_t* p, size_t n) { s.copy(p, n), p[n] = 0; }

// Imitates the Windows way of reporting a cut name: a name of 1500 characters with n = 1024 yields
// 1023 characters and a zero, the return value 1024 and the insufficient-buffer error. A name that
// fits returns its length and clears the error. An empty name returns 0 and leaves the last error
// as it was. The cut branch needs n to be at least 1.
OsDword FakeModuleFileName(OsModule h, wchar_t* p, OsDword n) {
    ++g_fake.moduleNameCalls;
    // A null handle means the host program; any other handle is answered with the library's own
    // name.
    const std::wstring& s = h ? g_fake.own : g_fake.host;
    if (s.empty()) return 0;
    g_fake.lastError = 0;
    if (s.size() >= n) {
        Copy(s, p, n - 1);
        g_fake.lastError = kOsErrorInsufficientBuffer;
        return n;
    }
    Copy(s, p, s.size());
    return (OsDword)s.size();
}

// Unlike the module name call, a directory that does not fit is not cut: nothing is written and
// the size needed, with its zero, is returned. With n = 1024, 1023 characters still fit, while
// 1024 characters return 1025.
OsDword FakeDirectory(const std::wstring& s, wchar_t* p, OsDword n) {
    if (s.empty()) return 0;
    if (s.size() >= n) return (OsDword)s.size() + 1;
    Copy(s, p, s.size());
    return (OsDword)s.size();
}

OsDword FakeSystemDirectory(wchar_t* p, OsDword n) {
    ++g_fake.systemCalls;
    return FakeDirectory(g_fake.system, p, n);
}
OsDword FakeWindowsDirectory(wchar_t* p, OsDword n) { return FakeDirectory(g_fake.windows, p, n); }
// The address serves only as a non-null handle by which FakeModuleFileName tells the own module
// from the host; it is not dereferenced there.
OsModule FakeThisModule() { return g_fake.hasThisModule ? static_cast<OsModule>(&g_fake) : nullptr; }
OsDword FakeLastError() { return g_fake.lastError; }

const ModuleDirSources kFakeSources = {&FakeModuleFileName, &FakeSystemDirectory, &FakeWindowsDirectory,
                                       &FakeThisModule, &FakeLastError};

class ModuleDirsFake : public ::testing::Test {
protected:
    // Also called by tests between table rows. It replaces the cache as well as the answers,
    // because an entry once filled would otherwise hide the next answer. Answers must therefore be
    // set after this call, not before it.
    void SetUp() override {
        g_fake.Reset();
        m_dirs = std::make_unique<ModuleDirectories>(&kFakeSources);
    }
    // The buffer of 4096 is well above the longest text expected here, about 1030 characters, so a
    // cut in the output cannot disturb these comparisons.
    std::wstring Join(unsigned int index, const wchar_t* name) {
        wchar_t out[4096];
        EXPECT_TRUE(m_dirs->BuildDirectoryPath(index, name, out, 4096));
        return out;
    }
    std::unique_ptr<ModuleDirectories> m_dirs;
};

std::wstring Repeat(size_t n, wchar_t c = L'a') { return std::wstring(n, c); }

TEST_F(ModuleDirsFake, BadRequestsLeaveTheOutputAlone) {
    wchar_t out[8] = {L'#', 0};
    EXPECT_FALSE(m_dirs->BuildDirectoryPath(4, L"x", out, 8));
    EXPECT_FALSE(m_dirs->BuildDirectoryPath(0xFFFFFFFFu, L"x", out, 8));
    EXPECT_FALSE(m_dirs->BuildDirectoryPath(1, L"x", out, 0));
    EXPECT_FALSE(m_dirs->BuildDirectoryPath(1, L"x", nullptr, 8));
    EXPECT_EQ(out[0], L'#');
    // Both counters still at zero show that the arguments are checked before the system is asked
    // anything.
    EXPECT_EQ(g_fake.systemCalls + g_fake.moduleNameCalls, 0);
}

struct DirectoryCase {
    const char* label;
    std::wstring reported;
    std::wstring joined;  // with L"x.dll"
};

TEST_F(ModuleDirsFake, SystemDirectoryTextsAreCachedWithOneClosingBackslash) {
    // A cached entry must hold the directory, its closing backslash and a zero in 1024 characters.
    // 1022 characters plus a backslash and a zero just fit. 1023 without a backslash would need
    // 1025, so the entry stays empty and the bare name comes out. 1023 that already end in a
    // backslash need nothing added and fit again.
    const DirectoryCase cases[] = {
        {"no backslash", L"C:\\sys", L"C:\\sys\\x.dll"},
        {"backslash", L"C:\\sys\\", L"C:\\sys\\x.dll"},
        {"failed", L"", L"x.dll"},
        {"1022 characters", Repeat(1022), Repeat(1022) + L"\\x.dll"},
        {"1023 without backslash", Repeat(1023), L"x.dll"},
        {"1023 with backslash", Repeat(1022) + L"\\", Repeat(1022) + L"\\x.dll"},
        {"too long", Repeat(1024), L"x.dll"},
        {"far too long", Repeat(3000), L"x.dll"},
    };
    for (const DirectoryCase& c : cases) {
        // Every row needs an empty cache, or the first row's directory would answer for all the
        // later ones.
        SetUp();
        g_fake.system = c.reported;
        EXPECT_EQ(Join(kDirSystem, L"x.dll"), c.joined) << c.label;
        // The Windows directory has an entry of its own, so it can be filled from the same text
        // without another reset.
        g_fake.windows = c.reported;
        EXPECT_EQ(Join(kDirWindows, L"x.dll"), c.joined) << c.label;
    }
}

TEST_F(ModuleDirsFake, ModuleNamesAreCutAfterTheirLastBackslash) {
    // The part up to the last backslash is kept, so "\host" becomes "\". A name without a
    // backslash is kept whole and closed with one, which 1023 characters leave no room for. In the
    // last row the backslash stands at index 603, inside the 1023 characters that survive the cut;
    // taking that text as complete would give a directory that looks right but is not, so the
    // entry must end up empty.
    const DirectoryCase cases[] = {
        {"path", L"C:\\a\\b\\host.exe", L"C:\\a\\b\\x.dll"},
        {"no backslash", L"host.exe", L"host.exe\\x.dll"},
        {"root", L"\\host", L"\\x.dll"},
        {"failed", L"", L"x.dll"},
        {"1023 without backslash", Repeat(1023), L"x.dll"},
        {"cut", L"C:\\" + Repeat(1500), L"x.dll"},
        {"cut with a backslash inside the cut text", L"C:\\" + Repeat(600) + L"\\" + Repeat(600), L"x.dll"},
    };
    for (const DirectoryCase& c : cases) {
        SetUp();
        g_fake.host = c.reported;
        g_fake.own = c.reported;
        EXPECT_EQ(Join(kDirHostExe, L"x.dll"), c.joined) << c.label;
        EXPECT_EQ(Join(kDirOwn, L"x.dll"), c.joined) << c.label;
    }
}

TEST_F(ModuleDirsFake, OwnDirectoryIsTheHostsWhenThisModuleCannotBeHad) {
    g_fake.host = L"C:\\host\\app.exe";
    g_fake.own = L"D:\\lib\\KezTrace2.dll";
    g_fake.hasThisModule = false;
    EXPECT_EQ(Join(kDirOwn, L"x.dll"), L"C:\\host\\x.dll");
    // The entry for the own directory now holds the host's, so a new cache is needed before the
    // same entry can be filled from the module's name.
    SetUp();
    g_fake.host = L"C:\\host\\app.exe";
    g_fake.own = L"D:\\lib\\KezTrace2.dll";
    EXPECT_EQ(Join(kDirOwn, L"x.dll"), L"D:\\lib\\x.dll");
}

TEST_F(ModuleDirsFake, StaleInsufficientBufferEmptiesTheEntry) {
    // A name taken as cut because the last error says so.
    struct StaleSources {
        static OsDword LastError() { return kOsErrorInsufficientBuffer; }
    };
    ModuleDirSources sources = kFakeSources;
    sources.pfnLastError = &StaleSources::LastError;
    ModuleDirectories dirs(&sources);
    // This name fits and the fake reports success for it; only the replaced last-error function
    // makes it count as cut. It shows that the error code is believed over the length returned.
    g_fake.host = L"C:\\host\\app.exe";
    wchar_t out[64];
    ASSERT_TRUE(dirs.BuildDirectoryPath(kDirHostExe, L"x.dll", out, 64));
    EXPECT_EQ(std::wstring(out), L"x.dll");
}

TEST_F(ModuleDirsFake, FilledEntriesStayAndFailedOnesAreTriedAgain) {
    // The system directory is still empty here, so the call fails and the bare name comes out.
    EXPECT_EQ(Join(kDirSystem, L"x"), L"x");
    g_fake.system = L"C:\\first";
    EXPECT_EQ(Join(kDirSystem, L"x"), L"C:\\first\\x");
    g_fake.system = L"C:\\second";
    // The answer has changed to "C:\second", but the filled entry is used without asking again.
    EXPECT_EQ(Join(kDirSystem, L"y"), L"C:\\first\\y");
    // One call for the failure and one for the successful fill; the third join made none.
    EXPECT_EQ(g_fake.systemCalls, 2);
}

TEST_F(ModuleDirsFake, OutputIsCutAndTerminated) {
    g_fake.system = L"C:\\sys";
    wchar_t out[6];
    std::fill(std::begin(out), std::end(out), L'#');
    // Six places hold "C:\sy" and the zero. The result is true although the text was cut, so
    // success alone does not tell a caller that the path is complete.
    EXPECT_TRUE(m_dirs->BuildDirectoryPath(kDirSystem, L"name.dll", out, 6));
    EXPECT_EQ(std::wstring(out), L"C:\\sy");
    wchar_t one[1] = {L'#'};
    // With a single place there is room for the zero only, and the call still succeeds.
    EXPECT_TRUE(m_dirs->BuildDirectoryPath(kDirSystem, L"name.dll", one, 1));
    EXPECT_EQ(one[0], L'\0');
    // A null name is accepted and gives the directory alone, with its closing backslash.
    EXPECT_EQ(Join(kDirSystem, nullptr), L"C:\\sys\\");
}

TEST_F(ModuleDirsFake, ConcurrentFirstFillsAgree) {
    g_fake.system = L"C:\\Windows\\System32";
    // Sized before the threads start and never resized, so each thread can write its own element
    // without a lock.
    std::vector<std::wstring> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            wchar_t out[64];
            for (int k = 0; k < 200; ++k) {
                m_dirs->BuildDirectoryPath(kDirSystem, L"a.dll", out, 64);
                // The first round is the one that can meet the entry while another thread is
                // filling it, so its result is kept for the check after the join.
                if (k == 0) seen[i] = out;
                EXPECT_EQ(std::wstring(out), L"C:\\Windows\\System32\\a.dll");
            }
        });
    // The joins must come before the reading of seen, which nothing else synchronises.
    for (std::thread& t : threads) t.join();
    for (const std::wstring& s : seen) EXPECT_EQ(s, L"C:\\Windows\\System32\\a.dll");
}

// ---- Real loads from directories of our own ------------------------------------------

std::wstring WindowsForm(const fs::path& p) {
    std::wstring s = p.wstring();
    for (wchar_t& c : s)
        if (c == L'/') c = L'\\';
    return s;
}

const std::wstring kSuffix = fs::path(KEZ_TEST_LIBRARY_SUFFIX).wstring();

// Tells the two test libraries apart: 1 is the one that refuses to unload, 2 the one without the
// unload export. Gives -1 if the export is missing, so a wrong library fails the comparison
// instead of calling a null pointer.
int LibraryId(OsModule h) {
    typedef int(KEZ_STDCALL * IdFn)();
    IdFn fn = reinterpret_cast<IdFn>(OsGetProcAddress(h, "KezTestLibraryId"));
    return fn ? fn() : -1;
}

// Points the made-up directory answers at real folders, so that real libraries are loaded by the
// rules under test. The name "probe" stands in both "sys" and "win" but is a different library in
// each, which lets LibraryId show which folder won. The other names exist in one folder only:
// "winonly" in "win", "ownlib" in "own" and "noexport" in "sys".
class ModuleDirsLoad : public ModuleDirsFake {
protected:
    void SetUp() override {
        // Must come first: it clears the answers that are filled in below and creates the cache.
        ModuleDirsFake::SetUp();
        fs::path built = fs::current_path();
        m_refuses = built / (L"kez_test_refuses_unload" + kSuffix);
        m_noExport = built / (L"kez_test_no_unload_export" + kSuffix);
        ASSERT_TRUE(fs::exists(m_refuses)) << m_refuses;
        ASSERT_TRUE(fs::exists(m_noExport)) << m_noExport;
#if defined(_WIN32)
        std::string unique = std::to_string(OsGetCurrentThreadId());
#else
        std::string unique = std::to_string(getpid());
#endif
        m_root = fs::temp_directory_path() / ("kez_module_dirs_" + unique);
        // Clears what an interrupted run with the same number may have left; Place copies without
        // overwriting and would throw on an existing file.
        fs::remove_all(m_root);
        for (const char* d : {"sys", "win", "own", "host"}) fs::create_directories(m_root / d);
        Place(m_refuses, "sys", L"probe");
        Place(m_noExport, "win", L"probe");
        Place(m_noExport, "win", L"winonly");
        Place(m_refuses, "own", L"ownlib");
        Place(m_noExport, "sys", L"noexport");
        g_fake.system = WindowsForm(m_root / "sys");
        g_fake.windows = WindowsForm(m_root / "win");
        // The last part is a file name that need not exist: only the text up to the last backslash
        // is used, which gives the "own" folder. The same goes for "app" below.
        g_fake.own = WindowsForm(m_root / "own" / "KezTrace2");
        g_fake.host = WindowsForm(m_root / "host" / "app");
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code keeps a failed clean-up from throwing out of the
        // tear-down.
        fs::remove_all(m_root, ignored);
    }
    void Place(const fs::path& from, const char* dir, const std::wstring& name) {
        fs::copy_file(from, m_root / dir / (name + kSuffix));
    }
    std::wstring PathOf(const char* dir, const std::wstring& name) {
        return WindowsForm(m_root / dir / (name + kSuffix));
    }
    static std::wstring Name(const std::wstring& stem) { return stem + kSuffix; }

    fs::path m_refuses, m_noExport, m_root;
};

TEST_F(ModuleDirsLoad, SystemDirectoryComesBeforeTheWindowsDirectory) {
    OsModule h = m_dirs->LoadLibraryFromDirs(Name(L"probe").c_str(), false);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LibraryId(h), 1);
    // The reference is given back at once so that the library does not stay loaded into a later
    // test.
    EXPECT_TRUE(OsFreeLibrary(h));

    h = m_dirs->LoadLibraryFromDirs(Name(L"winonly").c_str(), false);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LibraryId(h), 2);
    EXPECT_TRUE(OsFreeLibrary(h));

    EXPECT_EQ(m_dirs->LoadLibraryFromDirs(Name(L"nowhere").c_str(), false), nullptr);
}

TEST_F(ModuleDirsLoad, OwnDirectoryFlagTriesOnlyTheOwnDirectory) {
    // "probe" and "winonly" can be found through the system and Windows folders, so null proves
    // that the flag leaves those out and does not merely put the own folder first.
    EXPECT_EQ(m_dirs->LoadLibraryFromDirs(Name(L"probe").c_str(), true), nullptr);
    EXPECT_EQ(m_dirs->CoLoadLibraryFromDirs(Name(L"winonly").c_str(), 1, true), nullptr);
    OsModule h = m_dirs->LoadLibraryFromDirs(Name(L"ownlib").c_str(), true);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LibraryId(h), 1);
    EXPECT_TRUE(OsFreeLibrary(h));
}

TEST_F(ModuleDirsLoad, ComLoadsFollowTheSameOrder) {
    OsModule h = m_dirs->CoLoadLibraryFromDirs(Name(L"probe").c_str(), 1, false);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LibraryId(h), 1);
    // Freed without asking, because this library refuses when asked and would stay loaded.
    EXPECT_TRUE(CoFreeLibraryIfUnloadable(h, false));
    h = m_dirs->CoLoadLibraryFromDirs(Name(L"winonly").c_str(), 0, false);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LibraryId(h), 2);
    EXPECT_TRUE(CoFreeLibraryIfUnloadable(h, false));
}

TEST_F(ModuleDirsLoad, HandleInOwnDirectoryNeitherLoadsNorCounts) {
    // The file is in the own folder but not loaded, so the look-up must give null. The next line
    // asks by full path, to show that the look-up did not load it on the way.
    EXPECT_EQ(m_dirs->GetModuleHandleInOwnDir(Name(L"ownlib").c_str()), nullptr);
    EXPECT_EQ(OsGetModuleHandle(PathOf("own", L"ownlib").c_str()), nullptr);
    OsModule h = m_dirs->LoadLibraryFromDirs(Name(L"ownlib").c_str(), true);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(m_dirs->GetModuleHandleInOwnDir(Name(L"ownlib").c_str()), h);
    EXPECT_EQ(m_dirs->GetModuleHandleInOwnDir(Name(L"ownlib").c_str()), h);
    // One free undoes the one load: the look-ups took no reference.
    EXPECT_TRUE(OsFreeLibrary(h));
    EXPECT_EQ(m_dirs->GetModuleHandleInOwnDir(Name(L"ownlib").c_str()), nullptr);
}

TEST_F(ModuleDirsLoad, PathsTooLongForTheBufferAreNotLoaded) {
    // The name alone is longer than the path buffer of 1024, so no directory in front of it could
    // make it fit.
    std::wstring name = Name(L"probe") + Repeat(1100, L'x');
    EXPECT_EQ(m_dirs->LoadLibraryFromDirs(name.c_str(), false), nullptr);
    EXPECT_EQ(m_dirs->CoLoadLibraryFromDirs(name.c_str(), 1, false), nullptr);
    EXPECT_EQ(m_dirs->GetModuleHandleInOwnDir(name.c_str()), nullptr);
}

#if !defined(_WIN32)
// A system directory so deep that "probe" fits exactly: one more character in the name and
// the cut path would still name that library. It must not be loaded.
TEST_F(ModuleDirsLoad, CutPathIsNeverLoadedEvenWhenItNamesALibrary) {
    const std::wstring probe = Name(L"probe");
    std::wstring dir = WindowsForm(m_root / "deep");
    // Leaves room for the zero, the probe's name and the backslash before it. With a name of 8
    // characters the target is 1024 - 1 - 8 - 1 = 1014, and 1014 + 1 + 8 gives the longest path
    // that fits, 1023.
    const size_t target = kModuleDirChars - 1 - probe.size() - 1;  // without the closing backslash
    while (dir.size() < target) {
        // Each round adds a backslash and at most 200 letters, which stays below the usual limit
        // of 255 for one folder name. The 1 taken off is the place of that backslash, so the loop
        // cannot run past the target.
        size_t part = std::min<size_t>(200, target - dir.size() - 1);
        dir += L"\\" + Repeat(part, L'd');
    }
    ASSERT_EQ(dir.size(), target);
    // The file functions on this target need slashes, while the cache is given the form with
    // backslashes.
    std::wstring posix = dir;
    for (wchar_t& c : posix)
        if (c == L'\\') c = L'/';
    fs::create_directories(fs::path(posix));
    fs::copy_file(m_refuses, fs::path(posix) / probe);
    // Takes effect because this test's cache has not been asked for the system directory yet.
    g_fake.system = dir;

    OsModule h = m_dirs->LoadLibraryFromDirs(probe.c_str(), false);
    ASSERT_NE(h, nullptr) << "the path of 1023 characters fits";
    EXPECT_EQ(LibraryId(h), 1);
    EXPECT_TRUE(OsFreeLibrary(h));

    // Its full path has 1024 characters; cut to 1023 it would be exactly the path of the library
    // loaded above.
    const std::wstring longer = probe + L"x";
    EXPECT_EQ(m_dirs->LoadLibraryFromDirs(longer.c_str(), false), nullptr);
    EXPECT_EQ(m_dirs->CoLoadLibraryFromDirs(longer.c_str(), 1, false), nullptr);
    // Relies on the free above: with the library unloaded, a handle here could only come from one
    // of the two refused loads.
    EXPECT_EQ(OsGetModuleHandle((dir + L"\\" + probe).c_str()), nullptr);
}
#endif

// The field freed is both the expected return value and, inverted, whether the module must still
// be found by its path afterwards.
struct UnloadCase {
    const char* label;
    const wchar_t* stem;
    bool askFirst;
    bool freed;
};

TEST_F(ModuleDirsLoad, ComFreeAsksTheModuleFirstWhenTold) {
    const UnloadCase cases[] = {
        {"answers S_FALSE, asked", L"probe", true, false},
        {"no export, asked", L"noexport", true, true},
        {"answers S_FALSE, not asked", L"probe", false, true},
    };
    for (const UnloadCase& c : cases) {
        // Each row loads anew, because a row before it may have given up the last reference to the
        // same library.
        OsModule h = m_dirs->CoLoadLibraryFromDirs(Name(c.stem).c_str(), 0, false);
        ASSERT_NE(h, nullptr) << c.label;
        std::wstring path = PathOf("sys", c.stem);
        EXPECT_EQ(CoFreeLibraryIfUnloadable(h, c.askFirst), c.freed) << c.label;
        // Checks the loader's own state as well as the return value, so a true result without an
        // actual unload would be noticed.
        EXPECT_EQ(OsGetModuleHandle(path.c_str()) != nullptr, !c.freed) << c.label;
        if (!c.freed) {
            EXPECT_EQ(LibraryId(h), 1) << c.label;
            // Drops the reference the refusal left behind. Without this the last row, which uses
            // "probe" again, would still find it loaded after its own free.
            OsCoFreeLibrary(h);
            EXPECT_EQ(OsGetModuleHandle(path.c_str()), nullptr) << c.label;
        }
    }
}

// ---- The process-wide cache with the real directories ---------------------------------

std::wstring RealDirectory(OsDword (*fn)(wchar_t*, OsDword)) {
    wchar_t sz[1024] = {};
    OsDword n = fn(sz, 1024);
    return std::wstring(sz, n);
}

// Keeps the closing backslash: "C:\t\app.exe" gives "C:\t\". Callers therefore append a bare file
// name, unlike with RealDirectory.
std::wstring HostDirectory() {
    wchar_t sz[1024] = {};
    OsDword n = OsGetModuleFileName(nullptr, sz, 1024);
    std::wstring s(sz, n);
    return s.substr(0, s.rfind(L'\\') + 1);
}

// Goes through the cache shared by the whole process. It cannot be reset between tests, so these
// tests expect only answers that stay the same while the program runs.
std::wstring GlobalJoin(unsigned int index, const wchar_t* name) {
    wchar_t out[2048] = {};
    EXPECT_TRUE(BuildDirectoryPath(index, name, out, 2048));
    return out;
}

TEST(ModuleDirsReal, EntriesAreTheSystemsDirectories) {
    std::wstring system = RealDirectory(&OsGetSystemDirectory);
    std::wstring windows = RealDirectory(&OsGetWindowsDirectory);
    ASSERT_FALSE(system.empty());
    ASSERT_FALSE(windows.empty());
    // The system reports its directories without a closing backslash, so the expected text adds
    // one; HostDirectory below already ends in one.
    EXPECT_EQ(GlobalJoin(kDirSystem, L"x.dll"), system + L"\\x.dll");
    EXPECT_EQ(GlobalJoin(kDirWindows, L"x.dll"), windows + L"\\x.dll");
    EXPECT_EQ(GlobalJoin(kDirHostExe, L"x.dll"), HostDirectory() + L"x.dll");
    // Linked into the test program, the library's own module is the program.
    EXPECT_EQ(GlobalJoin(kDirOwn, L"x.dll"), HostDirectory() + L"x.dll");
    wchar_t out[4] = {L'#'};
    EXPECT_FALSE(BuildDirectoryPath(4, L"x", out, 4));
    EXPECT_EQ(out[0], L'#');
}

TEST(ModuleDirsReal, SystemLibraryLoadsFromTheSystemDirectory) {
#if defined(_WIN32)
    const wchar_t* name = L"kernel32.dll";
#else
    const wchar_t* name = L"libc.so.6";
#endif
    OsModule h = LoadLibraryFromDirs(name, false);
    ASSERT_NE(h, nullptr);
    wchar_t sz[1024] = {};
    ASSERT_GT(OsGetModuleFileName(h, sz, 1024), 0u);
    std::wstring loaded(sz), system = RealDirectory(&OsGetSystemDirectory);
#if defined(_WIN32)
    EXPECT_EQ(h, OsGetModuleHandle(name));
    // Only the leading directory part is compared, and without regard to case, since Windows may
    // spell the same path in different case.
    EXPECT_EQ(_wcsnicmp(loaded.c_str(), system.c_str(), system.size()), 0);
#else
    // The linker names libc by the path it first found it under, which may be a link.
    auto posix = [](std::wstring s) {
        for (wchar_t& c : s)
            if (c == L'\\') c = L'/';
        return fs::path(s);
    };
    // Resolving both sides to their canonical form makes two routes to the same file compare
    // equal.
    EXPECT_EQ(fs::canonical(posix(loaded)), fs::canonical(posix(system + L"\\libc.so.6")));
#endif
    EXPECT_TRUE(OsFreeLibrary(h));
}

TEST(ModuleDirsReal, OwnDirectoryLoadsTheTestLibrariesBesideTheProgram) {
    // The flag limits the search to the own directory, which here is the program's, so the test
    // libraries have to be built beside it.
    OsModule h = LoadLibraryFromDirs((L"kez_test_refuses_unload" + kSuffix).c_str(), true);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LibraryId(h), 1);
    EXPECT_EQ(GetModuleHandleInOwnDir((L"kez_test_refuses_unload" + kSuffix).c_str()), h);
    // The library refuses, so the reference is kept and h stays valid; the call after it does not
    // ask and releases it.
    EXPECT_FALSE(CoFreeLibraryIfUnloadable(h, true));
    EXPECT_TRUE(CoFreeLibraryIfUnloadable(h, false));
    EXPECT_EQ(GetModuleHandleInOwnDir((L"kez_test_refuses_unload" + kSuffix).c_str()), nullptr);
}

TEST(ModuleDirsReal, InsideALibraryTheOwnModuleIsThatLibrary) {
    fs::path built = fs::current_path();
    fs::path root = built / "own module";
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::create_directories(root);
    // The copy in a folder of its own gives the library a directory different from the program's.
    // Left beside the program, the two answers would be the same and the test would prove nothing.
    fs::copy_file(built / (L"kez_test_own_module" + kSuffix), root / (L"kez_test_own_module" + kSuffix));
    std::wstring path = WindowsForm(fs::absolute(root / (L"kez_test_own_module" + kSuffix)));

    OsModule h = OsLoadLibrary(path.c_str());
    ASSERT_NE(h, nullptr);
    // These signatures must match the library's exports exactly, because the cast from the
    // looked-up address checks nothing.
    typedef OsModule (*ThisModuleFn)();
    typedef bool (*OwnPathFn)(const wchar_t*, wchar_t*, size_t);
    auto thisModule = reinterpret_cast<ThisModuleFn>(OsGetProcAddress(h, "KezTestThisModule"));
    auto ownPath = reinterpret_cast<OwnPathFn>(OsGetProcAddress(h, "KezTestOwnDirectoryPath"));
    ASSERT_TRUE(thisModule && ownPath);
    // The handle the library finds for itself must be the one the loader returned, not the
    // program's.
    EXPECT_EQ(thisModule(), h);
    wchar_t out[1024] = {};
    ASSERT_TRUE(ownPath(L"x.dll", out, 1024));
    std::wstring dir = path.substr(0, path.rfind(L'\\') + 1);
#if defined(_WIN32)
    EXPECT_EQ(_wcsicmp(out, (dir + L"x.dll").c_str()), 0) << std::string(dir.begin(), dir.end());
#else
    EXPECT_EQ(std::wstring(out), dir + L"x.dll");
#endif
    // Must come before the folder is removed, as Windows does not delete the file of a loaded
    // library. The two function pointers are dead from here on.
    EXPECT_TRUE(OsFreeLibrary(h));
    fs::remove_all(root, ignored);
}

#if defined(_WIN32)
// Under Wine the system and Windows directories belong to the test prefix, so a library
// of our own may be placed in both for the length of one test.
TEST(ModuleDirsReal, WindowsDirectoryIsTheFallbackOfTheRealSystemDirectory) {
    fs::path system(RealDirectory(&OsGetSystemDirectory)), windows(RealDirectory(&OsGetWindowsDirectory));
    fs::path built = fs::current_path();
    const wchar_t* name = L"kez_dirs_probe.dll";
    // Overwrites because a run that stopped half-way may have left its copies in these
    // directories.
    fs::copy_file(built / L"kez_test_refuses_unload.dll", system / name, fs::copy_options::overwrite_existing);
    fs::copy_file(built / L"kez_test_no_unload_export.dll", windows / name, fs::copy_options::overwrite_existing);
    OsModule h = LoadLibraryFromDirs(name, false);
    ASSERT_NE(h, nullptr);
    // Both directories hold the name now, so 1 shows that the system directory was tried first.
    EXPECT_EQ(LibraryId(h), 1);
    EXPECT_TRUE(OsFreeLibrary(h));
    // Possible only after the free above. With this copy gone, the next load has to fall back to
    // the Windows directory.
    fs::remove(system / name);
    h = CoLoadLibraryFromDirs(name, 0, false);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LibraryId(h), 2);
    // The module is asked here, but it has no export to answer with, so it is freed all the same.
    EXPECT_TRUE(CoFreeLibraryIfUnloadable(h, true));
    EXPECT_EQ(OsGetModuleHandle((windows / name).wstring().c_str()), nullptr);
    fs::remove(windows / name);
}
#endif

}  // namespace
