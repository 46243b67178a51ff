// What the wide formatter's tests share: a format with its arguments bound, runnable
// through ours and (on Windows) through the runtime, and the runtime's contract for cut texts.
#ifndef KEZTRACE2_TESTS_STANDINS_WIDE_FORMAT_SUPPORT_H
#define KEZTRACE2_TESTS_STANDINS_WIDE_FORMAT_SUPPORT_H

#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/standins/wide_format.h"

#if defined(_WIN32)
#include <windows.h>
extern "C" __declspec(dllimport) int __cdecl _vsnwprintf(wchar_t* pszOut, size_t nCount, const wchar_t* pszFormat,
                                                         va_list args);
extern "C" __declspec(dllimport) int __cdecl _vscwprintf(const wchar_t* pszFormat, va_list args);
#endif

#include "sentinel_text.h"

namespace {

typedef int (*BoundedFormat)(wchar_t*, size_t, const wchar_t*, va_list);
typedef int (*CountFormat)(const wchar_t*, va_list);

int CallBounded(BoundedFormat f, wchar_t* pOut, size_t nCount, const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    int n = f(pOut, nCount, pszFormat, args);
    va_end(args);
    return n;
}

int CallCount(CountFormat f, const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    int n = f(pszFormat, args);
    va_end(args);
    return n;
}

// One format with its arguments bound, runnable through either implementation.
struct Formatting {
    std::function<int(BoundedFormat, wchar_t*, size_t)> bounded;
    std::function<int(CountFormat)> count;
};

#define KEZ_FORMATTING(...)                                                \
    Formatting {                                                           \
        [=](BoundedFormat impl, wchar_t* pOut, size_t nCount) {            \
            return CallBounded(impl, pOut, nCount, __VA_ARGS__);           \
        },                                                                 \
            [=](CountFormat impl) { return CallCount(impl, __VA_ARGS__); } \
    }

struct Case {
    const wchar_t* pszExpected;
    const wchar_t* pszFormat;  // for messages
    Formatting run;
};

#define KEZ_CASE(expected, ...) \
    Case { expected, KEZ_FIRST(__VA_ARGS__, 0), KEZ_FORMATTING(__VA_ARGS__) }
#define KEZ_FIRST(a, ...) a

// What a bounded call left in a buffer of nCount characters, with the return value first and
// one sentinel past the end (which must survive).
struct BoundedResult {
    int nReturn;
    std::wstring text;  // the first nCount + 1 buffer characters, terminator included

    bool operator==(const BoundedResult& o) const { return nReturn == o.nReturn && text == o.text; }
};

void PrintTo(const BoundedResult& r, std::ostream* os) { *os << r.nReturn << " [" << PrintableWide(r.text) << "]"; }

BoundedResult RunBounded(const Formatting& run, BoundedFormat f, size_t nCount) {
    std::vector<wchar_t> buffer(nCount + 1, kSentinel);
    BoundedResult r;
    r.nReturn = run.bounded(f, buffer.data(), nCount);
    r.text.assign(buffer.begin(), buffer.end());
    return r;
}

// The runtime's contract, derived from the full text: nCount characters at most, -1 when the
// text is longer, a terminator only when room is left.
BoundedResult Expected(const std::wstring& full, size_t nCount) {
    BoundedResult r;
    r.text.assign(nCount + 1, kSentinel);
    size_t nCopy = full.size() < nCount ? full.size() : nCount;
    for (size_t i = 0; i < nCopy; ++i) r.text[i] = full[i];
    if (full.size() < nCount) r.text[full.size()] = 0;
    r.nReturn = full.size() <= nCount ? (int)full.size() : -1;
    return r;
}

int OurCount(const Formatting& run) { return run.count(kez::WideFormatCountV); }

#if defined(_WIN32)
bool UnderWine() {
    static const bool bWine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
    return bWine;
}

// The runtime's result for a cut text. Wine's runtime returns the count written so far,
// not -1, when the cut falls inside a %c conversion (Windows returns -1); its text is still
// compared, and ours keeps -1.
::testing::AssertionResult RuntimeCutMatches(const BoundedResult& runtime, const BoundedResult& expected) {
    if (runtime == expected) return ::testing::AssertionSuccess();
    if (UnderWine() && runtime.text == expected.text && expected.nReturn == -1 && runtime.nReturn >= 0 &&
        (size_t)runtime.nReturn <= runtime.text.size() - 1)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult r = ::testing::AssertionFailure();
    r << "runtime " << runtime.nReturn << " [" << PrintableWide(runtime.text) << "], expected " << expected.nReturn
      << " [" << PrintableWide(expected.text) << "]";
    return r;
}
#endif

// Ours, and on Windows the runtime's.
inline std::vector<BoundedFormat> Bounded() {
    std::vector<BoundedFormat> v = {kez::WideFormatV};
#if defined(_WIN32)
    v.push_back(_vsnwprintf);
#endif
    return v;
}

// Each case's text through ours, bounded and counting, and on Windows through the runtime
// when bRuntime.
inline void ExpectTexts(const std::vector<Case>& cases, bool bRuntime) {
    for (const Case& c : cases) {
        SCOPED_TRACE(PrintableWide(c.pszFormat));
        std::wstring expected = c.pszExpected;
        if (c.pszFormat == std::wstring(L"a%cb")) expected.assign(L"a\0b", 3);
        BoundedResult ours = RunBounded(c.run, kez::WideFormatV, 400);
        EXPECT_EQ(ours, Expected(expected, 400));
        EXPECT_EQ(OurCount(c.run), (int)expected.size());
#if defined(_WIN32)
        if (bRuntime) {
            EXPECT_EQ(RunBounded(c.run, _vsnwprintf, 400), Expected(expected, 400))
                << "the runtime differs from the table";
            EXPECT_EQ(c.run.count(_vscwprintf), (int)expected.size());
        }
#else
        (void)bRuntime;
#endif
    }
}

// Every buffer size from 0 to past the text's length: the cut, the return value, the
// terminator, and nothing written past nCount.
inline void ExpectCuts(const std::vector<Case>& cases, bool bRuntime) {
    for (const Case& c : cases) {
        SCOPED_TRACE(PrintableWide(c.pszFormat));
        BoundedResult full = RunBounded(c.run, kez::WideFormatV, 400);
        ASSERT_GE(full.nReturn, 0);
        std::wstring text = full.text.substr(0, (size_t)full.nReturn);
        for (size_t n = 0; n <= text.size() + 2; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(RunBounded(c.run, kez::WideFormatV, n), Expected(text, n));
#if defined(_WIN32)
            if (bRuntime) {
                EXPECT_TRUE(RuntimeCutMatches(RunBounded(c.run, _vsnwprintf, n), Expected(text, n)));
            }
#else
            (void)bRuntime;
#endif
        }
    }
}

}  // namespace

#endif
