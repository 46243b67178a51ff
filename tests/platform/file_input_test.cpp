// Formatted file input: Windows-form paths on both targets, and the caller's pointers
// reaching the runtime's scanner whatever the format holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/crt.h"

namespace fs = std::filesystem;

namespace {

// Writes a short text file before each test and removes it afterwards, so a test's own stream
// begins at the first character. The tests open it through a path with backslashes, run formats
// over it, and check both the count returned and the values stored. The last test goes round the
// file and passes a missing name and null streams instead.
class FileInput : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = fs::current_path() / "scan input.txt";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test opens it.
        std::ofstream(m_path, std::ios::binary) << m_text;
    }
    void TearDown() override { fs::remove(m_path); }
    // The path as the library gets it: narrow, with backslashes.
    std::string WindowsPath() const {
        std::string s = m_path.string();
        for (char& c : s)
            if (c == '/') c = '\\';
        return s;
    }
    KezFile* Open() { return KezFopen(WindowsPath().c_str(), "r"); }

    std::string m_text = "A:1 B:-2 % 30 C:0x1f D:4 5 6 7 8 9 10 11 12 13 14 15 16 17 18";
    fs::path m_path;
};

TEST_F(FileInput, WindowsFormPathOpensAndScansOnWhereItStopped) {
    KezFile* f = Open();
    ASSERT_NE(f, nullptr);
    unsigned int a = 0;
    int b = 0, c = -1;
    EXPECT_EQ(KezFscanf(f, "A:%u B:%d", &a, &b), 2);
    // Scanning resumes behind "-2": the blank is skipped, %% matches the percent sign without
    // being counted, and 30 is the one value stored.
    EXPECT_EQ(KezFscanf(f, " %% %d", &c), 1);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(c, 30);
    EXPECT_EQ(KezFclose(f), 0);
}

TEST_F(FileInput, SkippedConversionsTakeNoPointer) {
    KezFile* f = Open();
    ASSERT_NE(f, nullptr);
    int b = 0, d = 0;
    unsigned int x = 0;
    char tag[4] = {};
    // The starred conversions consume 1, the percent sign and 30 without storing them. The set
    // with width 2 then takes "C:", leaving 0x1f for %x, so four values are counted.
    EXPECT_EQ(KezFscanf(f, "A:%*u B:%d %*[%] %*d %2[C:]%x D:%d", &b, tag, &x, &d), 4);
    EXPECT_EQ(b, -2);
    EXPECT_STREQ(tag, "C:");
    EXPECT_EQ(x, 0x1fu);
    EXPECT_EQ(d, 4);
    EXPECT_EQ(KezFclose(f), 0);
}

TEST_F(FileInput, SixteenPointersAtMost) {
    KezFile* f = Open();
    ASSERT_NE(f, nullptr);
    int v[17] = {};
    // %i is needed for 0x1f, as it honours the prefix where %d would stop after the 0. From D:4
    // onwards each value equals its index, hence v[15] is 15.
    ASSERT_EQ(KezFscanf(f, "A:%d B:%d %% %d C:%i D:%d %d %d %d %d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3],
                        &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15]),
              16);
    EXPECT_EQ(v[3], 0x1f);
    EXPECT_EQ(v[15], 15);
    EXPECT_EQ(KezFclose(f), 0);
#if defined(_WIN32)
    // The Windows runtime has no scanner that takes an argument list: more is refused.
    f = Open();
    // The text starts with "A", so a scan that really ran would match nothing and return 0; -1
    // shows that the call was refused.
    EXPECT_EQ(KezFscanf(f, "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4],
                        &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16]),
              -1);
    KezFclose(f);
#endif
}

TEST_F(FileInput, MissingFileAndNullFile) {
    EXPECT_EQ(KezFopen((WindowsPath() + ".missing").c_str(), "r"), nullptr);
    int n = 7;
    EXPECT_EQ(KezFscanf(nullptr, "%d", &n), -1);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(KezFclose(nullptr), -1);
}

}  // namespace
