#include "trace/trace_config.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "cfg_file.h"
#include "trace/trace_globals.h"

namespace {

struct Entry {
    bool bInclude;
    std::wstring text;
    bool operator==(const Entry& o) const { return bInclude == o.bInclude && text == o.text; }
};

void PrintTo(const Entry& e, std::ostream* os) {
    *os << (e.bInclude ? "+" : "-") << std::string(e.text.begin(), e.text.end());
}

std::vector<Entry> EntriesOf(const LogFilterList& list) {
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < list.Count(); ++i) {
        const LogFilterEntry& e = list.At(i);
        // The text is terminated and zero behind it.
        for (size_t k = std::wcslen(e.szText); k < 128; ++k) EXPECT_EQ(e.szText[k], 0) << "entry " << i;
        entries.push_back({e.bInclude, e.szText});
    }
    return entries;
}

// The lists the last reload published; no other thread reloads here.
const LogFilterList& ModuleFilter() {
    static const LogFilterList empty;
    return g_pTraceFilters ? g_pTraceFilters->lstModule : empty;
}
const LogFilterList& ContentFilter() {
    static const LogFilterList empty;
    return g_pTraceFilters ? g_pTraceFilters->lstContent : empty;
}

// The directory of the test program in Windows form, as the library sees it.
std::wstring ProgramDir() {
    std::wstring path = GetTraceCfgPath();
    return path.substr(0, path.rfind(L'\\') + 1);
}

std::wstring PathOf(const std::string& name) { return ProgramDir() + std::wstring(name.begin(), name.end()); }

class TraceConfigFileTest : public ::testing::Test {
protected:
    void Write(const std::string& text) { WriteTextFile(m_name, text); }
    void TearDown() override { RemoveFile(m_name); }

    std::vector<Entry> Load(const wchar_t* pszPrefix) {
        LogFilterList list;
        LoadFilterListFromFile(list, pszPrefix, m_path.c_str());
        return EntriesOf(list);
    }

    std::string m_name = std::string("cfg_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    std::wstring m_path = PathOf(m_name);
};

TEST_F(TraceConfigFileTest, ReadsLevelAndEntriesInKeyOrder) {
    Write("[Log]\ntracelevel=3\nfilter1=+Video\nfilter0=+Audio\ncontent0=-Ping\n");
    EXPECT_EQ(ReadTraceLevelFromFile(m_path.c_str()), 3u);
    EXPECT_EQ(Load(L"filter"), (std::vector<Entry>{{true, L"Audio"}, {true, L"Video"}}));
    EXPECT_EQ(Load(L"content"), (std::vector<Entry>{{false, L"Ping"}}));
}

TEST_F(TraceConfigFileTest, MissingFileOrSectionGivesLevelZeroAndNoEntries) {
    EXPECT_EQ(ReadTraceLevelFromFile(m_path.c_str()), 0u);
    EXPECT_TRUE(Load(L"filter").empty());
    Write("[Other]\ntracelevel=4\nfilter0=+Audio\n");
    EXPECT_EQ(ReadTraceLevelFromFile(m_path.c_str()), 0u);
    EXPECT_TRUE(Load(L"filter").empty());
}

TEST_F(TraceConfigFileTest, GapInNumberingHidesLaterKeys) {
    Write("[Log]\nfilter0=+A0\nfilter1=+A1\nfilter3=+A3\n");
    EXPECT_EQ(Load(L"filter"), (std::vector<Entry>{{true, L"A0"}, {true, L"A1"}}));
}

TEST_F(TraceConfigFileTest, ReadsOnlyKeysZeroToNinetyNine) {
    std::string text = "[Log]\n";
    for (int i = 0; i <= 150; ++i) text += "filter" + std::to_string(i) + "=-n" + std::to_string(i) + "\n";
    Write(text);
    std::vector<Entry> entries = Load(L"filter");
    ASSERT_EQ(entries.size(), 100u);
    EXPECT_EQ(entries.front(), (Entry{false, L"n0"}));
    EXPECT_EQ(entries.back(), (Entry{false, L"n99"}));
}

TEST_F(TraceConfigFileTest, AppendsToWhatTheListHolds) {
    Write("[Log]\nfilter0=+New\n");
    LogFilterList list;
    LogFilterEntry old = {};
    old.szText[0] = L'X';
    list.Append(old);
    LoadFilterListFromFile(list, L"filter", m_path.c_str());
    EXPECT_EQ(EntriesOf(list), (std::vector<Entry>{{false, L"X"}, {true, L"New"}}));
}

// One value of filter0 and the list it makes (filter1 is always present, so an empty list
// shows that the value ended the list).
struct ValueCase {
    std::string value;
    std::vector<Entry> entries;
};

class FilterValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(FilterValueTest, BecomesEntry) {
    const ValueCase& c = GetParam();
    const std::string name = "cfg_value.ini";
    WriteTextFile(name, "[Log]\nfilter0=" + c.value + "\nfilter1=+Next\n");
    LogFilterList list;
    LoadFilterListFromFile(list, L"filter", PathOf(name).c_str());
    std::vector<Entry> expected = c.entries;
    if (!expected.empty()) expected.push_back({true, L"Next"});
    EXPECT_EQ(EntriesOf(list), expected);
    RemoveFile(name);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FilterValueTest,
    ::testing::Values(ValueCase{"-Net", {{false, L"Net"}}},
                      ValueCase{"Net", {{false, L"et"}}},  // the first character is the marker, whatever it is
                      ValueCase{"++Net", {{true, L"+Net"}}}, ValueCase{"+A", {{true, L"A"}}},
                      ValueCase{"+", {}},  // one character counts as missing
                      ValueCase{"x", {}}, ValueCase{"", {}},
                      ValueCase{"+" + std::string(199, 'v'), {{true, std::wstring(127, L'v')}}}));

TEST(ReadCfgFromFileTest, EmptyPathIsNoFile) {
    EXPECT_EQ(ReadTraceLevelFromFile(L""), 0u);
    EXPECT_EQ(ReadCfgIntFromFile(L"tracelevel", 7, L""), 7);
    wchar_t szOut[8];
    EXPECT_FALSE(ReadCfgStringFromFile(L"filter0", L"", szOut, 8, L""));
    LogFilterList list;
    LoadFilterListFromFile(list, L"filter", L"");
    EXPECT_EQ(list.Count(), 0u);
}

// Many keys from one reading of the file give what each read alone gives.
TEST_F(TraceConfigFileTest, SectionReadOnceGivesWhatEachFileReadGives) {
    Write(
        "[Other]\nfilter0=+X\n[Log]\n TRACELEVEL = 0x10 \nfilter0='+Audio'\nFilter1=-Net ; c\nfilter1=+No\n"
        "content0\ncontent0=+Late\n[Log]\nfilter2=+Hidden\n");
    kez::ProfileSection cfg;
    ReadCfgSection(m_path.c_str(), cfg);
    EXPECT_EQ(ReadTraceLevelFromSection(cfg), 16u);
    EXPECT_EQ(ReadTraceLevelFromFile(m_path.c_str()), 16u);
    LogFilterList list;
    LoadFilterListFromSection(list, L"filter", cfg);
    EXPECT_EQ(EntriesOf(list), (std::vector<Entry>{{true, L"Audio"}, {false, L"Net ; c"}}));
    EXPECT_EQ(Load(L"filter"), EntriesOf(list));
    LogFilterList contents;
    LoadFilterListFromSection(contents, L"content", cfg);
    EXPECT_EQ(contents.Count(), 0u);  // the first content0 has no "=": missing
    EXPECT_TRUE(Load(L"content").empty());
}

TEST(ReadCfgStringTest, RefusesMissingBufferAndCopiesDefaultForEmptyKey) {
    wchar_t szOut[8] = {L'?'};
    EXPECT_FALSE(ReadCfgString(L"filter0", L"", nullptr, 8));
    EXPECT_FALSE(ReadCfgString(L"filter0", L"", szOut, 0));
    EXPECT_EQ(szOut[0], L'?');
    EXPECT_TRUE(ReadCfgString(L"", L"a default text", szOut, 8));
    EXPECT_STREQ(szOut, L"a defau");
    EXPECT_TRUE(ReadCfgString(nullptr, L"dflt", szOut, 8));
    EXPECT_STREQ(szOut, L"dflt");
    EXPECT_EQ(ReadCfgInt(L"", 42), 42);
    EXPECT_EQ(ReadCfgInt(nullptr, -3), -3);
}

struct PathCase {
    std::wstring executable;
    std::wstring expected;
};

class PlaceCfgFileNameTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PlaceCfgFileNameTest, Places) {
    const PathCase& c = GetParam();
    std::vector<wchar_t> buffer(kTraceCfgPathChars, L'#');
    uint32_t n = (uint32_t)std::min<size_t>(c.executable.size(), kTraceCfgPathChars);
    std::copy(c.executable.begin(), c.executable.begin() + n, buffer.begin());
    if (n < kTraceCfgPathChars) buffer[n] = 0;
    PlaceTraceCfgFileName(buffer.data(), n);
    EXPECT_EQ(std::wstring(buffer.data()), c.expected);
}

std::wstring Deep(size_t nSlashAt) { return L"C:" + std::wstring(nSlashAt - 2, L'd') + L"\\app.exe"; }

INSTANTIATE_TEST_SUITE_P(
    Paths, PlaceCfgFileNameTest,
    ::testing::Values(PathCase{L"C:\\Program Files\\Host\\host.exe", L"C:\\Program Files\\Host\\KezTraceCfg.ini"},
                      PathCase{L"\\usr\\bin\\host", L"\\usr\\bin\\KezTraceCfg.ini"},
                      PathCase{L"host.exe", L"\\KezTraceCfg.ini"},  // no backslash
                      PathCase{L"\\host", L"\\KezTraceCfg.ini"},    // only at position 0, never examined
                      PathCase{L"", L"\\KezTraceCfg.ini"},          // the path was unavailable
                      PathCase{L"x", L"\\KezTraceCfg.ini"},
                      PathCase{Deep(1007), Deep(1007).substr(0, 1007) + L"\\KezTraceCfg.ini"},  // just fits
                      PathCase{Deep(1008), L"\\KezTraceCfg.ini"},  // the name would not fit
                      // A path the buffer cut names no file: its last backslash may be a parent's, or none.
                      PathCase{L"C:\\a\\" + std::wstring(1100, L'n'), L""},
                      PathCase{L"C:\\a\\" + std::wstring(1019, L'n'), L""},  // 1024: no room for the terminator
                      PathCase{Deep(1016), L""},                             // 1024, cut within its last name
                      PathCase{L"C:\\a\\" + std::wstring(1018, L'n'), L"C:\\a\\KezTraceCfg.ini"}));  // 1023 fits

// The library's own file, beside the program, through the reload that Log_AddListener runs.
class ReloadTraceConfigTest : public ::testing::Test {
protected:
    void TearDown() override {
        RemoveFile("KezTraceCfg.ini");
        ReloadTraceConfig();
    }
};

TEST_F(ReloadTraceConfigTest, PathIsBesideTheProgramAndKept) {
    const wchar_t* pszPath = GetTraceCfgPath();
    std::wstring path = pszPath;
    ASSERT_GT(path.size(), 16u);
    EXPECT_EQ(path.substr(path.size() - 16), L"\\KezTraceCfg.ini");
    EXPECT_NE(path.find(L"trace_config_test\\KezTraceCfg.ini"), std::wstring::npos)
        << std::string(path.begin(), path.end());
    EXPECT_EQ(GetTraceCfgPath(), pszPath);
}

TEST_F(ReloadTraceConfigTest, EachReloadReplacesThresholdAndBothLists) {
    WriteTextFile("KezTraceCfg.ini", "[Log]\ntracelevel=3\nfilter0=+Audio\nfilter1=+Video\ncontent0=-Ping\n");
    ReloadTraceConfig();
    EXPECT_EQ(g_uTraceLevel, 3u);
    EXPECT_EQ(EntriesOf(ModuleFilter()), (std::vector<Entry>{{true, L"Audio"}, {true, L"Video"}}));
    EXPECT_EQ(EntriesOf(ContentFilter()), (std::vector<Entry>{{false, L"Ping"}}));

    WriteTextFile("KezTraceCfg.ini", "[Log]\ntracelevel=5\nfilter0=-Net\n");
    ReloadTraceConfig();
    EXPECT_EQ(g_uTraceLevel, 5u);
    EXPECT_EQ(EntriesOf(ModuleFilter()), (std::vector<Entry>{{false, L"Net"}}));
    EXPECT_TRUE(EntriesOf(ContentFilter()).empty());

    RemoveFile("KezTraceCfg.ini");
    ReloadTraceConfig();
    EXPECT_EQ(g_uTraceLevel, 0u);
    EXPECT_TRUE(EntriesOf(ModuleFilter()).empty());
}

#if !defined(_WIN32)
// The probe program copied to a path of exactly nChars characters, its output when run there.
std::string ProbeAt(size_t nChars) {
    namespace fs = std::filesystem;
    const std::string name = "cfg_path_probe";
    fs::path dir = fs::absolute("deep_" + std::to_string(nChars));
    fs::remove_all(dir);
    // Directory names of at most 200 characters, the last one making up the length.
    size_t nLeft = nChars - dir.string().size() - 1 - name.size() - 1;
    while (nLeft > 0) {
        size_t n = nLeft > 201 ? 200 : nLeft;
        if (nLeft - n == 1) --n;  // never leave a one-character remainder for "/"
        dir /= std::string(n, 'd');
        nLeft -= n;
        if (nLeft) --nLeft;  // the separator before the next name
    }
    fs::create_directories(dir);
    fs::path exe = dir / name;
    EXPECT_EQ(exe.string().size(), nChars);
    fs::copy_file(KEZ_CFG_PATH_PROBE, exe, fs::copy_options::overwrite_existing);
    std::string out;
    if (FILE* p = popen(("'" + exe.string() + "'").c_str(), "r")) {
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof(buf), p)) out.append(buf, n);
        pclose(p);
    }
    fs::remove_all(fs::absolute("deep_" + std::to_string(nChars)));
    return out;
}

// An executable whose path the 1024-character buffer cuts reads no configuration file (the
// cut path's directory would be a parent of its own, or the root); one that fits reads the
// file beside it.
TEST(TraceCfgPathTest, ExecutablePathTooLongForTheBufferNamesNoFile) {
    EXPECT_EQ(ProbeAt(1080), "\n");
    EXPECT_EQ(ProbeAt(1024), "\n");
    std::string fits = ProbeAt(1000);
    ASSERT_GT(fits.size(), 17u);
    EXPECT_EQ(fits.substr(fits.size() - 17), "\\KezTraceCfg.ini\n");
    EXPECT_EQ(fits.size(), 1000 - std::string("\\cfg_path_probe").size() + 16 + 1);
}

// A FIFO in the file's place is no file: the reload neither waits for a writer nor reads it.
TEST_F(ReloadTraceConfigTest, FifoIsAMissingFile) {
    WriteTextFile("KezTraceCfg.ini", "[Log]\ntracelevel=5\nfilter0=+Audio\n");
    ReloadTraceConfig();
    ASSERT_EQ(g_uTraceLevel, 5u);
    RemoveFile("KezTraceCfg.ini");
    ASSERT_EQ(mkfifo("KezTraceCfg.ini", 0600), 0) << strerror(errno);
    auto reload = std::async(std::launch::async, [] { ReloadTraceConfig(); });
    bool bDone = reload.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!bDone) {
        // Let the blocked reader go, so that the program can end.
        int fd = open("KezTraceCfg.ini", O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
    }
    reload.wait();
    EXPECT_TRUE(bDone) << "the reload waited for a writer of the FIFO";
    EXPECT_EQ(g_uTraceLevel, 0u);
    EXPECT_TRUE(EntriesOf(ModuleFilter()).empty());
}
#endif

}  // namespace
