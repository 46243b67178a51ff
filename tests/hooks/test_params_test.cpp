// The test-parameter hooks, through the exported functions, with files written into the
// compiled-in directory. The kept values live for the whole process, so the first test
// must run first (GoogleTest keeps declaration order) and every case sets its own start.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "hooks/hooks.h"
#include "hooks/test_param_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kDir(KEZ_TEST_PARAM_DIR);

void WriteFile(const char* name, const std::string& text) {
    fs::create_directories(kDir);
    std::error_code ignored;
    fs::remove(kDir / name, ignored);  // a FIFO left by an interrupted run would hold the write
    std::ofstream(kDir / name, std::ios::binary) << text;
    // Only files that nobody else can have written are read, whatever the umask.
    fs::permissions(kDir / name,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// A file that is already gone is no error here, so cases can remove it themselves and TearDown can
// run again over the same names.
void RemoveFile(const char* name) {
    std::error_code ignored;
    fs::remove(kDir / name, ignored);
}

// Only the files are cleaned up between tests. The values kept inside the hooks stay, which is why
// later tests load a start file before they check anything.
class TestParams : public ::testing::Test {
protected:
    void TearDown() override {
        RemoveFile("EncParam.txt");
        RemoveFile("DecParam.txt");
    }
};

using Enc = std::array<int, 6>;  // BR, FPS, GOP, PF, EW, EH

bool ReadEnc(bool reload, Enc& v) { return GetTestConfig_EncParam(reload, v[0], v[1], v[2], v[3], &v[4], &v[5]); }

using Dec = std::array<bool, 5>;  // NOENC, NONET, NODEC, NOCONVERT, NODRAW

// Starts from true, so a false in the result was written by the hook. It also expects success from
// the hook on each call, even when there is no file.
Dec ReadDec(bool reload) {
    Dec d;
    d.fill(true);
    EXPECT_TRUE(GetTestConfig_DecParam(reload, &d[0], &d[1], &d[2], &d[3], &d[4]));
    return d;
}

TEST_F(TestParams, FirstCallsWithoutReloadHandBackZeros) {
    WriteFile("EncParam.txt", "BR:1 FPS:2 GOP:3 PF:4\nEW:5 EH:6\n");
    WriteFile("DecParam.txt", "NOENC:1 NONET:1 NODEC:1 NOCONVERT:1 NODRAW:1");
    Enc v;
    v.fill(-1);
    // Both files hold non-zero numbers, so zeros here show that a call without reload does not
    // open them. The -1 fill shows that the outputs are written even though the call returns
    // false.
    EXPECT_FALSE(ReadEnc(false, v));
    EXPECT_EQ(v, (Enc{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ReadDec(false), (Dec{false, false, false, false, false}));
}

// In these rows the result is false exactly when one of the first four expected values is zero or
// less. It does not report whether the file was found: with no file, the kept 11 to 16 still give
// true.
struct EncCase {
    const char* label;
    const char* start;  // read first; null: the standard start below
    const char* text;   // null: no file
    Enc expected;
    bool result;
};

// Six different positive numbers, so a value that was kept can be told from one that was read, and
// from its neighbours.
const char kEncStart[] = "BR:11 FPS:12 GOP:13 PF:14\nEW:15 EH:16\n";

// BR to PF are scanned first, then EW and EH, and a key that does not match ends the scan with the
// rest kept. With "br:1" nothing is taken, not even the well-formed EW:5 after it, so all six stay
// 11 to 16. With "ew:5" the first four become 1 to 4, while 15 and 16 stay.
TEST_F(TestParams, EncoderFileIsScannedInTwoSteps) {
    const EncCase cases[] = {
        {"both lines", nullptr, "BR:1 FPS:2 GOP:3 PF:4\nEW:5 EH:6\n", {1, 2, 3, 4, 5, 6}, true},
        {"one line, any white space", nullptr, "BR:1\n\n FPS:2\tGOP:3  PF:4 EW:5\r\nEH:6", {1, 2, 3, 4, 5, 6}, true},
        {"blank after a colon is skipped by the number", nullptr, "BR: 7 FPS:2 GOP:3 PF:4", {7, 2, 3, 4, 15, 16}, true},
        {"three keys, PF kept", nullptr, "BR:1 FPS:2 GOP:3", {1, 2, 3, 14, 15, 16}, true},
        {"three keys, PF still 0",
         "BR:11 FPS:12 GOP:13 PF:0 EW:15 EH:16",
         "BR:1 FPS:2 GOP:3",
         {1, 2, 3, 0, 15, 16},
         false},
        {"no EW and EH line", nullptr, "BR:1 FPS:2 GOP:3 PF:4\n", {1, 2, 3, 4, 15, 16}, true},
        {"EW without EH", nullptr, "BR:1 FPS:2 GOP:3 PF:4\nEW:5\n", {1, 2, 3, 4, 5, 16}, true},
        {"negative BR", nullptr, "BR:-5 FPS:2 GOP:3 PF:4\nEW:5 EH:6", {-5, 2, 3, 4, 5, 6}, false},
        {"PF zero", nullptr, "BR:1 FPS:2 GOP:3 PF:0", {1, 2, 3, 0, 15, 16}, false},
        {"keys in lower case", nullptr, "br:1 FPS:2 GOP:3 PF:4\nEW:5 EH:6", {11, 12, 13, 14, 15, 16}, true},
        {"second line in lower case", nullptr, "BR:1 FPS:2 GOP:3 PF:4\new:5 EH:6", {1, 2, 3, 4, 15, 16}, true},
        {"empty file", nullptr, "", {11, 12, 13, 14, 15, 16}, true},
        {"no file", nullptr, nullptr, {11, 12, 13, 14, 15, 16}, true},
    };
    for (const EncCase& c : cases) {
        Enc v;
        WriteFile("EncParam.txt", c.start ? c.start : kEncStart);
        // The result is not checked, because the start with PF:0 rightly gives false.
        ReadEnc(true, v);
        if (c.text)
            WriteFile("EncParam.txt", c.text);
        else
            RemoveFile("EncParam.txt");
        v.fill(-1);
        EXPECT_EQ(ReadEnc(true, v), c.result) << c.label;
        EXPECT_EQ(v, c.expected) << c.label;
        // The kept values come back without a reload, also when the file has gone.
        RemoveFile("EncParam.txt");
        Enc again;
        EXPECT_EQ(ReadEnc(false, again), c.result) << c.label;
        EXPECT_EQ(again, c.expected) << c.label;
    }
}

TEST_F(TestParams, NegativeNumberIsKeptAsItsBitPattern) {
    WriteFile("EncParam.txt", "BR:-5 FPS:1 GOP:1 PF:1");
    Enc v;
    EXPECT_FALSE(ReadEnc(true, v));
    // -5 in 32 bits is 4294967296 - 5 = 4294967291, which is 0xFFFFFFFB.
    EXPECT_EQ(static_cast<uint32_t>(v[0]), 0xFFFFFFFBu);
}

TEST_F(TestParams, OptionalEncoderOutputsMayBeNull) {
    WriteFile("EncParam.txt", "BR:1 FPS:2 GOP:3 PF:4\nEW:5 EH:6");
    int br = 0, fps = 0, gop = 0, pf = 0, ew = 0;
    EXPECT_TRUE(GetTestConfig_EncParam(true, br, fps, gop, pf, nullptr, nullptr));
    EXPECT_EQ(br + fps + gop + pf, 10);
    // The reload above had no place to put EW, yet 5 comes back now without another read: the
    // value is kept whether or not the caller asked for it.
    EXPECT_TRUE(GetTestConfig_EncParam(false, br, fps, gop, pf, &ew, nullptr));
    EXPECT_EQ(ew, 5);
}

struct DecCase {
    const char* label;
    const char* text;  // null: no file
    Dec expected;
};

TEST_F(TestParams, DecoderSwitchesAreTheNumbersAboveZero) {
    // All switches start on, so one the scan never reaches shows as true. In "stops part-way",
    // "nodec" does not match, and the last three stay true although their text says 0.
    const char kDecStart[] = "NOENC:1 NONET:1 NODEC:1 NOCONVERT:1 NODRAW:1";
    const DecCase cases[] = {
        {"mixed", "NOENC:1 NONET:0 NODEC:-1 NOCONVERT:2 NODRAW:0", {true, false, false, true, false}},
        {"one per line", "NOENC:0\nNONET:0\nNODEC:0\nNOCONVERT:0\nNODRAW:0\n", {false, false, false, false, false}},
        {"stops part-way", "NOENC:0 NONET:0 nodec:0 NOCONVERT:0 NODRAW:0", {false, false, true, true, true}},
        {"no file", nullptr, {true, true, true, true, true}},
    };
    for (const DecCase& c : cases) {
        WriteFile("DecParam.txt", kDecStart);
        ReadDec(true);
        if (c.text)
            WriteFile("DecParam.txt", c.text);
        else
            RemoveFile("DecParam.txt");
        EXPECT_EQ(ReadDec(true), c.expected) << c.label;
        EXPECT_EQ(ReadDec(false), c.expected) << c.label;
    }
}

TEST_F(TestParams, DecoderSwitchPointersMayBeNull) {
    WriteFile("DecParam.txt", "NOENC:1 NONET:0 NODEC:1 NOCONVERT:0 NODRAW:1");
    bool noDec = false, noDraw = false;
    EXPECT_TRUE(GetTestConfig_DecParam(true, nullptr, nullptr, &noDec, nullptr, &noDraw));
    EXPECT_TRUE(noDec);
    EXPECT_TRUE(noDraw);
    EXPECT_TRUE(GetTestConfig_DecParam(false, nullptr, nullptr, nullptr, nullptr, nullptr));
}

#ifndef _WIN32
// A FIFO (or any file that is not a regular one) in place of a parameter file reads as no
// file, at once: opening it for reading would wait for a writer that never comes.
TEST_F(TestParams, FifoReadsAsNoFileWithoutBlocking) {
    WriteFile("EncParam.txt", kEncStart);
    Enc start;
    ReadEnc(true, start);
    WriteFile("DecParam.txt", "NOENC:1 NONET:1 NODEC:1 NOCONVERT:1 NODRAW:1");
    ReadDec(true);
    RemoveFile("EncParam.txt");
    RemoveFile("DecParam.txt");
    ASSERT_EQ(mkfifo((kDir / "EncParam.txt").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((kDir / "DecParam.txt").c_str(), 0600), 0);
    Enc v;
    v.fill(-1);
    EXPECT_TRUE(ReadEnc(true, v));
    EXPECT_EQ(v, (Enc{11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(ReadDec(true), (Dec{true, true, true, true, true}));
}

// Another local user, who may own files and folders on the way.
const uid_t kOtherUser = 12345;

struct PlacementCase {
    const char* label;
    // Changes the written DecParam.txt or its folder; false when it cannot be done here.
    bool (*place)();
    bool read;  // the file is read; otherwise it is as if missing
};

bool Chmod(const fs::path& path, mode_t mode) { return chmod(path.c_str(), mode) == 0; }
bool ChownToOther(const fs::path& path) { return geteuid() == 0 && lchown(path.c_str(), kOtherUser, -1) == 0; }
const fs::path kDecFile = kDir / "DecParam.txt";

// The parameter files turn off a client's encoder and network: a file that another user
// could have written or put in place reads as no file.
TEST_F(TestParams, FilesOthersCouldHavePlacedReadAsMissing) {
    const PlacementCase cases[] = {
        {"ours, 0644", [] { return true; }, true},
        {"ours, 0600", [] { return Chmod(kDecFile, 0600); }, true},
        {"owned by another user", [] { return ChownToOther(kDecFile); }, false},
        {"group-writable", [] { return Chmod(kDecFile, 0664); }, false},
        {"writable by others", [] { return Chmod(kDecFile, 0646); }, false},
        {"a link to our own file",
         [] {
             fs::rename(kDecFile, kDir / "real.txt");
             fs::create_symlink("real.txt", kDecFile);
             return true;
         },
         false},
        {"folder writable by others", [] { return Chmod(kDir, 0777); }, false},
        {"folder writable by its group", [] { return Chmod(kDir, 0775); }, false},
        {"sticky folder writable by all, our file", [] { return Chmod(kDir, 01777); }, true},
        {"sticky folder writable by all, another user's file",
         [] { return Chmod(kDir, 01777) && ChownToOther(kDecFile); }, false},
        {"folder owned by another user", [] { return ChownToOther(kDir); }, false},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile("DecParam.txt", "NOENC:1 NONET:1 NODEC:1 NOCONVERT:1 NODRAW:1");
        ASSERT_EQ(ReadDec(true), (Dec{true, true, true, true, true}));
        WriteFile("DecParam.txt", "NOENC:0 NONET:0 NODEC:0 NOCONVERT:0 NODRAW:0");
        const bool bPlaced = c.place();
        if (bPlaced) {
            const Dec expected = c.read ? Dec{false, false, false, false, false} : Dec{true, true, true, true, true};
            EXPECT_EQ(ReadDec(true), expected);
        }
        std::error_code ignored;
        fs::remove(kDir / "real.txt", ignored);
        RemoveFile("DecParam.txt");
        Chmod(kDir, 0755);
        if (geteuid() == 0) lchown(kDir.c_str(), 0, -1);
        // Only root can give a file away; other users check the rest.
        EXPECT_TRUE(bPlaced || geteuid() != 0);
    }
}

// The encoder's file goes through the same check.
TEST_F(TestParams, EncoderFileOfAnotherUserReadsAsMissing) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
    WriteFile("EncParam.txt", kEncStart);
    Enc v;
    ReadEnc(true, v);
    WriteFile("EncParam.txt", "BR:1 FPS:2 GOP:3 PF:4\nEW:5 EH:6\n");
    ASSERT_TRUE(ChownToOther(kDir / "EncParam.txt"));
    ReadEnc(true, v);
    EXPECT_EQ(v, (Enc{11, 12, 13, 14, 15, 16}));
}
#endif

}  // namespace
