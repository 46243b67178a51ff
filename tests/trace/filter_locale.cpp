// The filter tests once more in a locale whose case folding goes beyond ASCII (in the "C"
// locale the runtimes fold ASCII only). Set before main; the fold table is built by the
// first list, inside a test.
#include <clocale>
#include <cwctype>

#include <gtest/gtest.h>

namespace {

#ifdef _WIN32
const char kFoldingLocale[] = "English_United States.1252";
#else
const char kFoldingLocale[] = "C.UTF-8";
#endif

const bool g_bLocaleSet = std::setlocale(LC_ALL, kFoldingLocale) != nullptr;

TEST(FilterLocaleTest, FoldsBeyondAscii) {
    ASSERT_TRUE(g_bLocaleSet) << kFoldingLocale;
    EXPECT_EQ(towlower(0xC9), 0xE9u);
}

}  // namespace
