// Module file names and directories in Windows form, on both targets.
#include <gtest/gtest.h>

#include <string>

#include "platform/module_path.h"
#include "platform/os_wrappers.h"

namespace {

// Puts questions about the running test program itself, whose file name is known in part, and
// about the real system directories. ModuleName supplies whole names; the tests on cutting call
// the wrapper directly with buffers that are too small and then read the last error, which must
// happen before another wrapper call can change it.
std::wstring ModuleName(OsModule hModule) {
    wchar_t sz[1024] = {};
    OsDword n = OsGetModuleFileName(hModule, sz, 1024);
    return std::wstring(sz, n);
}

TEST(ModulePath, HostExecutableIsAFullPathInWindowsForm) {
    std::wstring name = ModuleName(nullptr);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(name.find(L'/'), std::wstring::npos);
    size_t slash = name.rfind(L'\\');
    ASSERT_NE(slash, std::wstring::npos);
    std::wstring file = name.substr(slash + 1);
    // Searching backwards from position 0 is a test for the beginning only, so an extension may
    // follow.
    EXPECT_EQ(file.rfind(L"platform_module_path_test", 0), 0u) << std::string(name.begin(), name.end());
#if defined(_WIN32)
    EXPECT_EQ(name[1], L':');
#else
    EXPECT_EQ(name[0], L'\\');
#endif
}

TEST(ModulePath, CutNameIsTerminatedAndReportsInsufficientBuffer) {
    std::wstring full = ModuleName(nullptr);
    ASSERT_GT(full.size(), 4u);
    wchar_t sz[5];
    OsDword n = OsGetModuleFileName(nullptr, sz, 5);
    // Four characters and the zero fill the buffer; the result is the buffer's size, not the
    // text's length.
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(OsGetLastError(), kOsErrorInsufficientBuffer);
    EXPECT_EQ(std::wstring(sz, 4), full.substr(0, 4));
    EXPECT_EQ(sz[4], L'\0');
}

TEST(ModulePath, SuccessClearsAnEarlierCut) {
    wchar_t sz[1024];
    // Cuts the name on purpose, so that there is an error for the next call to clear.
    OsGetModuleFileName(nullptr, sz, 3);
    ASSERT_EQ(OsGetLastError(), kOsErrorInsufficientBuffer);
    EXPECT_GT(OsGetModuleFileName(nullptr, sz, 1024), 3u);
    EXPECT_NE(OsGetLastError(), kOsErrorInsufficientBuffer);
}

TEST(ModulePath, ThisModuleIsTheTestProgramWhenLinkedStatically) {
    OsModule hThis = OsGetThisModuleHandle();
    ASSERT_NE(hThis, nullptr);
    EXPECT_EQ(ModuleName(hThis), ModuleName(nullptr));
}

TEST(ModulePath, AddressOutsideEveryModuleHasNoModule) {
    // 64 characters exceed the usual in-object buffer of a string, so the address lies on the
    // heap.
    std::string heap(64, 'x');
    EXPECT_EQ(OsModuleFromAddress(&heap[0]), nullptr);
}

TEST(ModulePath, DirectoriesAreAbsoluteWithoutTrailingSeparator) {
    for (auto fn : {&OsGetSystemDirectory, &OsGetWindowsDirectory}) {
        wchar_t sz[1024] = {};
        OsDword n = fn(sz, 1024);
        ASSERT_GT(n, 1u);
        ASSERT_LT(n, 1024u);
        EXPECT_EQ(sz[n], L'\0');
        EXPECT_NE(sz[n - 1], L'\\');
        EXPECT_EQ(std::wstring(sz).find(L'/'), std::wstring::npos);
        // Too small: the size it needs, with its terminator.
        wchar_t small[2];
        // Success returns the length without the zero, a short buffer the size with it.
        EXPECT_EQ(fn(small, 2), n + 1);
    }
}

}  // namespace
