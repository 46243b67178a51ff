// The wide formatter against a table of the Windows runtime's results. On Windows every case
// and a few thousand generated formats are also run through the runtime's own _vsnwprintf
// and _vscwprintf, which must agree with the table and with ours character for character.
#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdint.h>

#include <algorithm>
#include <functional>
#include <random>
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

#define KEZ_FORMATTING(...)                                                                            \
    Formatting {                                                                                       \
        [=](BoundedFormat f, wchar_t* pOut, size_t nCount) { return CallBounded(f, pOut, nCount, __VA_ARGS__); }, \
            [=](CountFormat f) { return CallCount(f, __VA_ARGS__); }                                   \
    }

struct Case {
    const wchar_t* pszExpected;
    const wchar_t* pszFormat;  // for messages
    Formatting run;
};

#define KEZ_CASE(expected, ...) Case{expected, KEZ_FIRST(__VA_ARGS__, 0), KEZ_FORMATTING(__VA_ARGS__)}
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
    r << "runtime " << runtime.nReturn << " [" << PrintableWide(runtime.text) << "], expected " << expected.nReturn << " ["
      << PrintableWide(expected.text) << "]";
    return r;
}
#endif

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        // strings
        KEZ_CASE(L"abc", L"abc"),
        KEZ_CASE(L"[x] y", L"[%s] %s", L"x", L"y"),
        KEZ_CASE(L"nar|row|wid|wws", L"%S|%hs|%ls|%ws", "nar", "row", L"wid", L"wws"),
        KEZ_CASE(L"he|    x|ab   |", L"%.2s|%5.1s|%-5s|", L"hello", L"xyz", L"ab"),
        KEZ_CASE(L"000ab|abc|ef    |0000ij", L"%05s|%.3S|%-6.2S|%06S", L"ab", "abcd", "efgh", "ij"),
        KEZ_CASE(L"(null)|(null)|(null)|(n", L"%s|%S|%hs|%.2s", (wchar_t*)0, (char*)0, (char*)0, (wchar_t*)0),
        KEZ_CASE(L"a|b|c|d|e|f", L"%hS|%lS|%hws|%whs|%Ls|%FS", "a", L"b", L"c", L"d", L"e", "f"),
        KEZ_CASE(L"   ab|a   |  b|abc|", L"%*.*s|%-*s|%*s|%.*s|", 5, 2, L"abcdef", 4, L"a", 3, L"b", -1, L"abc"),
        KEZ_CASE(L"|||", L"%.0s|%.s|%.0S|", L"abc", L"def", "ghi"),
        KEZ_CASE(L"\x00e9\x00ff|\x0080\x009f", L"%S|%hs", "\xe9\xff", "\x80\x9f"),
        // characters
        KEZ_CASE(L"W|n|m|L|A", L"%c|%C|%hc|%lc|%wc", L'W', 'n', 'm', L'L', L'A'),
        KEZ_CASE(L"0000z|y  |a|     |00c", L"%05c|%-3c|%.3c|%5.0c|%03c", L'z', L'y', L'a', L'b', L'c'),
        KEZ_CASE(L"\x00e9|\x00ff|\x0141|C", L"%C|%hc|%hwc|%lhc", 0x1e9, 0xff, 0x141, 0x143),
        KEZ_CASE(L"a\0b", L"a%cb", 0),
        // integers
        KEZ_CASE(L"-2147483648|4294967295|ffffffff|FFFFFFFF|37777777777", L"%d|%u|%x|%X|%o", INT32_MIN, -1, -1, -1,
                 -1),
        KEZ_CASE(L"-5|4464|-7|1170|-25536|4000000000", L"%I32d|%hd|%ld|%hx|%hi|%lu", -5, 70000, -7, 70000, 40000,
                 4000000000u),
        KEZ_CASE(L"+5| 5|5|5| 4|+3|+4", L"%+d|% d|%+u|% x|% i|%+ d|% +d", 5, 5, 5, 5, 4, 3, 4),
        KEZ_CASE(L"-0042|3    |00007|||+| ", L"%05d|%-05d|%05.2d|%.0d|%.d|%+.0d|% .0d", -42, 3, 7, 0, 0, 0, 0),
        KEZ_CASE(L"+3   | 3   |+0003| 0003|-005 | -005", L"%-+5d|%- 5d|%0+5d|% 05d|%-05.3d|%5.3d", 3, 3, 3, 3, -5,
                 -5),
        KEZ_CASE(L"000ab|000AB|00010|00004|0000a", L"%05x|%05X|%05o|%05u|%05.3x", 0xab, 0xab, 8, 4, 10),
        KEZ_CASE(L"0xff|0XFF|010|0|0|0|    0||0", L"%#x|%#X|%#o|%#x|%#X|%#o|%#5o|%#.0o|%#.1o", 255, 255, 8, 0, 0,
                 0, 0, 0, 0),
        KEZ_CASE(L"010|  0x1|0x001|0x3     |0x00000004|0x00a|  011|0x00ff    |",
                 L"%#.3o|%#5x|%#05x|%#-8x|%#.8x|%#05.3x|%#5.3o|%-#10.4x|", 8, 1, 1, 3, 4, 10, 9, 255),
        KEZ_CASE(L"|||5|6|x", L"%#.0x|%#.0o|%.0x|%#d|%#u|%#c", 0, 0, 0, 5, 6, L'x'),
        KEZ_CASE(L"    1|2   |007|1    |5|  -005|00001|2    |", L"%*d|%-*d|%.*d|%*d|%.*d|%*.*d|%0*d|%-0*d|", 5, 1, 4,
                 2, 3, 7, -5, 1, -3, 5, 6, 3, -5, 5, 1, 5, 2),
        KEZ_CASE(L"5|", L"%*d|", (int)0x80000000, 5),
        KEZ_CASE(L"-1234567890123|9|18446744073709551615|-5|abcdef0123|ABCDEF0123",
                 L"%I64d|%lld|%llu|%I64i|%I64x|%I64X", (int64_t)-1234567890123LL, (int64_t)9, (int64_t)-1,
                 (int64_t)-5, (uint64_t)0xabcdef0123ULL, (uint64_t)0xabcdef0123ULL),
        KEZ_CASE(L"10|0xff|+5|A", L"%I64o|%#I64x|%+I64d|%I64c", (uint64_t)8, (uint64_t)255, (int64_t)5, 65),
        KEZ_CASE(L"4294967301|4294967301|4295294981|4295294981", L"%llhd|%hlld|%I64hd|%I32I64d",
                 (int64_t)0x100000005LL, (int64_t)0x100000005LL, (int64_t)0x100050005LL, (int64_t)0x100050005LL),
        KEZ_CASE(L"-1|4295294981|8589934593", L"%jd|%hjd|%jjd", (int64_t)-1, (int64_t)0x100050005LL,
                 (int64_t)0x200000001LL),
        KEZ_CASE(L"70000|4464|4464|4464|4464|70000|70000", L"%hld|%lhd|%hhd|%Lhd|%hLd|%lhld|%wd", 70000, 70000,
                 70000, 70000, 70000, 70000, 70000),
        KEZ_CASE(L"5|6|1|2|5|6", L"%Ld|%Lu|%Fd|%FNd|%Nd|%Lld", 5, 6, 1, 2, 5, 6),
        // pointer-sized integers
        KEZ_CASE(L"5|6|1|10|FF|ff|-1|-1|1", L"%Id|%Iu|%Ii|%Io|%IX|%zx|%zd|%td|%lzd", (intptr_t)5, (intptr_t)6,
                 (intptr_t)1, (intptr_t)8, (intptr_t)255, (size_t)0xff, (intptr_t)-1, (intptr_t)-1, (intptr_t)1),
        // pointers (the digits depend on the pointer's size)
        KEZ_CASE(sizeof(void*) == 4 ? L"00001234|0X00000001|00000002|00000003    |00|  00000005|00000006|"
                                    : L"0000000000001234|0X0000000000000001|0000000000000002|0000000000000003    "
                                      L"|00|  0000000000000005|0000000000000006|",
                 L"%p|%#p|%5p|%-*p|%.2p|%0*p|%+p|", (void*)0x1234, (void*)1, (void*)2, sizeof(void*) == 4 ? 12 : 20, (void*)3, (void*)0x1234,
                 sizeof(void*) == 4 ? 10 : 18, (void*)5, (void*)6),
        KEZ_CASE(L"|0X00", L"%.0p|%#.4p", (void*)0, (void*)0x66),
        // '%' and what is not a conversion
        KEZ_CASE(L"%|100%|abc", L"%%|100%%|abc%"),
        KEZ_CASE(L"|||%|||1|", L"%5%|%-5%|%05%|%%|%h%|%*%|%5%x|", 5, 1),
        KEZ_CASE(L"q|q|q|B|b|v|y| d|-d|5d|.3d|$d", L"%q|%5q|%-05q|%B|%b|%v|%y|%5 d|%5-d|%l5d|%.5.3d|%1$d", 1),
        KEZ_CASE(L"I6d|I3d|Is|Ic|Ip|IIi|Ild|zhd|zs|thd|zld", L"%I6d|%I3d|%Is|%Ic|%Ip|%IIi|%Ild|%zhd|%zs|%thd|%zld"),
        KEZ_CASE(L"||||||", L"%ll|%l|%h|%I64|%w|%hh|"),
        KEZ_CASE(L"ab", L"ab%"),
        // the library's own formats
        KEZ_CASE(L"++++++++++ Entering [Audio] ++++++++++", L"++++++++++ Entering [%s] ++++++++++", L"Audio"),
        KEZ_CASE(L"MediaErrorCode = 0x0000abcd|(1,-2,3,4)|90%", L"MediaErrorCode = 0x%08x|(%d,%d,%d,%d)|%d%%", 0xabcd,
                 1, -2, 3, 4, 90),
        KEZ_CASE(L"= 0x0 (1,2,%3) ", L"= 0x%x (%d,%d,%%%d) ", 0, 1, 2, 3),
    };
    return cases;
}

TEST(WideFormat, GivesTheRuntimesText) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(PrintableWide(c.pszFormat));
        std::wstring expected = c.pszExpected;
        if (c.pszFormat == std::wstring(L"a%cb")) expected.assign(L"a\0b", 3);
        BoundedResult ours = RunBounded(c.run, kez::WideFormatV, 200);
        EXPECT_EQ(ours, Expected(expected, 200));
        EXPECT_EQ(OurCount(c.run), (int)expected.size());
#if defined(_WIN32)
        EXPECT_EQ(RunBounded(c.run, _vsnwprintf, 200), Expected(expected, 200)) << "the runtime differs from the table";
        EXPECT_EQ(c.run.count(_vscwprintf), (int)expected.size());
#endif
    }
}

// Every buffer size from 0 to past the text's length: the cut, the return value, the
// terminator, and nothing written past nCount.
TEST(WideFormat, CutsAtEveryBufferSize) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(PrintableWide(c.pszFormat));
        BoundedResult full = RunBounded(c.run, kez::WideFormatV, 200);
        ASSERT_GE(full.nReturn, 0);
        std::wstring text = full.text.substr(0, (size_t)full.nReturn);
        for (size_t n = 0; n <= text.size() + 2; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(RunBounded(c.run, kez::WideFormatV, n), Expected(text, n));
#if defined(_WIN32)
            EXPECT_TRUE(RuntimeCutMatches(RunBounded(c.run, _vsnwprintf, n), Expected(text, n)));
#endif
        }
    }
}

TEST(WideFormat, NullBufferOnlyCounts) {
    EXPECT_EQ(CallBounded(kez::WideFormatV, nullptr, 0, L"%d", 12345), -1);
    EXPECT_EQ(CallBounded(kez::WideFormatV, nullptr, 0, L""), 0);
    EXPECT_EQ(CallCount(kez::WideFormatCountV, L"%s=%d", L"key", 7), 5);
}

TEST(WideFormat, HugeFieldsAreBoundedAndCountedAsAnError) {
    std::vector<wchar_t> buffer(17, kSentinel);
    EXPECT_EQ(CallBounded(kez::WideFormatV, buffer.data(), 16, L"%2000000000d%2000000000d", 1, 2), -1);
    EXPECT_EQ(buffer[15], L' ');
    EXPECT_EQ(buffer[16], kSentinel);
    EXPECT_EQ(CallCount(kez::WideFormatCountV, L"%2000000000d%2000000000d", 1, 2), -1);
    EXPECT_EQ(CallCount(kez::WideFormatCountV, L"%1000000000d", 1), 1000000000);
}

// Random formats built from a grammar over a fixed argument pack: each directive consumes the
// next arguments with a conversion of their type, so every generated format is well defined.
enum ArgType { kInt, kInt64, kWide, kNarrow, kPointer };
const ArgType kPack[] = {kInt, kInt, kWide, kInt64, kNarrow, kInt, kInt, kPointer, kInt, kWide, kInt64, kInt, kInt, kNarrow};
const size_t kPackSize = sizeof(kPack) / sizeof(kPack[0]);

std::wstring RandomFormat(std::mt19937& rng) {
    auto pick = [&](const std::vector<const wchar_t*>& v) { return std::wstring(v[rng() % v.size()]); };
    auto number = [&]() { return std::to_wstring(rng() % 3 == 0 ? rng() % 30 : rng() % 6); };
    std::wstring f;
    size_t arg = 0;
    while (arg < kPackSize) {
        switch (rng() % 6) {
            case 0: f += pick({L"", L"ab", L" ", L"[x] ", L"\x00e9", L"0x", L"%%", L"%q", L"%5%%", L"%I6"}); continue;
            default: break;
        }
        // Wine's runtime overruns its heap for integers in fields wider than 16 or so, and for
        // integer precisions from 20 up; generated integer directives stay inside (the table
        // has a few wider cases that are safe), text directives take any field.
        bool bStar = kPack[arg] == kInt && arg + 1 < kPackSize && (kPack[arg + 1] == kWide || kPack[arg + 1] == kNarrow) &&
                     rng() % 2 == 0;
        if (bStar) ++arg;
        ArgType t = kPack[arg];
        bool bText = t == kWide || t == kNarrow;
        std::wstring d = L"%";
        for (int i = rng() % 4; i > 0; --i) d += pick({L"-", L"+", L" ", L"#", L"0"});
        if (bStar) d += L"*";
        else if (rng() % 2) d += bText ? number() : std::to_wstring(rng() % 17);
        if (rng() % 2) d += L"." + (rng() % 4 ? std::to_wstring(rng() % (bText ? 30 : 17)) : std::wstring());
        switch (t) {
            case kInt: d += pick({L"d", L"i", L"u", L"x", L"X", L"o", L"hd", L"hu", L"hx", L"ld", L"lx", L"I32d", L"c",
                                  L"C", L"hc", L"lc", L"wc", L"Lx", L"hhd"});
                break;
            case kInt64: d += pick({L"I64d", L"I64u", L"I64x", L"I64X", L"lld", L"llu", L"llx", L"jd", L"I64o", L"jx"});
                break;
            case kWide: d += pick({L"s", L"ls", L"ws", L"lS", L"wS"}); break;
            case kNarrow: d += pick({L"S", L"hs", L"hS"}); break;
            case kPointer: d += pick({L"p", L"Ix", L"Id", L"zu", L"Iu"}); break;
        }
        f += d;
        ++arg;
    }
    return f;
}

#define KEZ_PACK_ARGS                                                                                          \
    3, -42, L"wide", (int64_t)-123456789012LL, "narrow", 255, 0x41, (void*)0x12ab, 0, (const wchar_t*)nullptr, \
        (int64_t)0x7fffffffffffffffLL, -17, INT32_MIN, (const char*)nullptr

TEST(WideFormat, GeneratedFormatsAgreeWithTheRuntime) {
    std::mt19937 rng(20261222);
    for (int i = 0; i < 10000; ++i) {
        std::wstring format = RandomFormat(rng);
        const wchar_t* pszFormat = format.c_str();
        SCOPED_TRACE(PrintableWide(format));
        Formatting run = KEZ_FORMATTING(pszFormat, KEZ_PACK_ARGS);
        BoundedResult ours = RunBounded(run, kez::WideFormatV, 2000);
        ASSERT_GE(ours.nReturn, 0);
        std::wstring text = ours.text.substr(0, (size_t)ours.nReturn);
        EXPECT_EQ(OurCount(run), ours.nReturn);
        size_t nCut = rng() % (text.size() + 2);
        EXPECT_EQ(RunBounded(run, kez::WideFormatV, nCut), Expected(text, nCut));
#if defined(_WIN32)
        EXPECT_EQ(RunBounded(run, _vsnwprintf, 2000), ours);
        EXPECT_EQ(run.count(_vscwprintf), ours.nReturn);
        EXPECT_TRUE(RuntimeCutMatches(RunBounded(run, _vsnwprintf, nCut), Expected(text, nCut)));
#endif
        if (HasFailure()) break;
    }
}

}  // namespace
