// The wide formatter against a table of the Windows runtime's results. On Windows every case
// and a few thousand generated formats are also run through the runtime's own _vsnwprintf
// and _vscwprintf, which must agree with the table and with ours character for character.
#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdint.h>

#include <string.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "wide_format_support.h"

namespace {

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
        KEZ_CASE(L"-2147483648|4294967295|ffffffff|FFFFFFFF|37777777777", L"%d|%u|%x|%X|%o", INT32_MIN, -1, -1, -1, -1),
        KEZ_CASE(L"-5|4464|-7|1170|-25536|4000000000", L"%I32d|%hd|%ld|%hx|%hi|%lu", -5, 70000, -7, 70000, 40000,
                 4000000000u),
        KEZ_CASE(L"+5| 5|5|5| 4|+3|+4", L"%+d|% d|%+u|% x|% i|%+ d|% +d", 5, 5, 5, 5, 4, 3, 4),
        KEZ_CASE(L"-0042|3    |00007|||+| ", L"%05d|%-05d|%05.2d|%.0d|%.d|%+.0d|% .0d", -42, 3, 7, 0, 0, 0, 0),
        KEZ_CASE(L"+3   | 3   |+0003| 0003|-005 | -005", L"%-+5d|%- 5d|%0+5d|% 05d|%-05.3d|%5.3d", 3, 3, 3, 3, -5, -5),
        KEZ_CASE(L"000ab|000AB|00010|00004|0000a", L"%05x|%05X|%05o|%05u|%05.3x", 0xab, 0xab, 8, 4, 10),
        KEZ_CASE(L"0xff|0XFF|010|0|0|0|    0||0", L"%#x|%#X|%#o|%#x|%#X|%#o|%#5o|%#.0o|%#.1o", 255, 255, 8, 0, 0, 0, 0,
                 0, 0),
        KEZ_CASE(L"010|  0x1|0x001|0x3     |0x00000004|0x00a|  011|0x00ff    |",
                 L"%#.3o|%#5x|%#05x|%#-8x|%#.8x|%#05.3x|%#5.3o|%-#10.4x|", 8, 1, 1, 3, 4, 10, 9, 255),
        KEZ_CASE(L"|||5|6|x", L"%#.0x|%#.0o|%.0x|%#d|%#u|%#c", 0, 0, 0, 5, 6, L'x'),
        KEZ_CASE(L"    1|2   |007|1    |5|  -005|00001|2    |", L"%*d|%-*d|%.*d|%*d|%.*d|%*.*d|%0*d|%-0*d|", 5, 1, 4, 2,
                 3, 7, -5, 1, -3, 5, 6, 3, -5, 5, 1, 5, 2),
        KEZ_CASE(L"5|", L"%*d|", (int)0x80000000, 5),
        // digits after a '*' go on with its value; a '*' after digits or a '*' ends the directive
        KEZ_CASE(L"          3|4|0000000003|           3|7                    |*d|5|*d|7",
                 L"%*1d|%d|%0*0d|% *2d|%*1d|%1*d|%d|%**d|%d", 1, 3, 4, 1, 3, 1, 3, -2, 7, 5, 1, 7),
        KEZ_CASE(L"-1234567890123|9|18446744073709551615|-5|abcdef0123|ABCDEF0123",
                 L"%I64d|%lld|%llu|%I64i|%I64x|%I64X", (int64_t)-1234567890123LL, (int64_t)9, (int64_t)-1, (int64_t)-5,
                 (uint64_t)0xabcdef0123ULL, (uint64_t)0xabcdef0123ULL),
        KEZ_CASE(L"10|0xff|+5|A", L"%I64o|%#I64x|%+I64d|%I64c", (uint64_t)8, (uint64_t)255, (int64_t)5, 65),
        KEZ_CASE(L"4294967301|4294967301|4295294981|4295294981", L"%llhd|%hlld|%I64hd|%I32I64d", (int64_t)0x100000005LL,
                 (int64_t)0x100000005LL, (int64_t)0x100050005LL, (int64_t)0x100050005LL),
        KEZ_CASE(L"-1|4295294981|8589934593", L"%jd|%hjd|%jjd", (int64_t)-1, (int64_t)0x100050005LL,
                 (int64_t)0x200000001LL),
        KEZ_CASE(L"70000|4464|4464|4464|4464|70000|70000", L"%hld|%lhd|%hhd|%Lhd|%hLd|%lhld|%wd", 70000, 70000, 70000,
                 70000, 70000, 70000, 70000),
        KEZ_CASE(L"5|6|1|2|5|6", L"%Ld|%Lu|%Fd|%FNd|%Nd|%Lld", 5, 6, 1, 2, 5, 6),
        // pointer-sized integers
        KEZ_CASE(L"5|6|1|10|FF|ff|-1|-1|1", L"%Id|%Iu|%Ii|%Io|%IX|%zx|%zd|%td|%lzd", (intptr_t)5, (intptr_t)6,
                 (intptr_t)1, (intptr_t)8, (intptr_t)255, (size_t)0xff, (intptr_t)-1, (intptr_t)-1, (intptr_t)1),
        // pointers (the digits depend on the pointer's size)
        KEZ_CASE(sizeof(void*) == 4 ? L"00001234|0X00000001|00000002|00000003    |00|  00000005|00000006|"
                                    : L"0000000000001234|0X0000000000000001|0000000000000002|0000000000000003    "
                                      L"|00|  0000000000000005|0000000000000006|",
                 L"%p|%#p|%5p|%-*p|%.2p|%0*p|%+p|", (void*)0x1234, (void*)1, (void*)2, sizeof(void*) == 4 ? 12 : 20,
                 (void*)3, (void*)0x1234, sizeof(void*) == 4 ? 10 : 18, (void*)5, (void*)6),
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

TEST(WideFormat, GivesTheRuntimesText) { ExpectTexts(Cases(), true); }

TEST(WideFormat, CutsAtEveryBufferSize) { ExpectCuts(Cases(), true); }

// Long strings are measured and copied in blocks: every alignment of the string, lengths
// around the block sizes, and rooms that cut inside a block or just before the terminator
// must give what the runtime's contract says (the runtime's own text where it is there).
void ExpectLongStrings() {
    std::vector<wchar_t> wideStore(600);
    std::vector<char> narrowStore(600);
    for (size_t offset = 0; offset < 17; ++offset) {
        for (size_t length : {0, 1, 3, 15, 16, 17, 63, 64, 65, 127, 128, 129, 300}) {
            wchar_t* wide = wideStore.data() + offset;
            char* narrow = narrowStore.data() + offset;
            std::wstring expected;
            for (size_t i = 0; i < length; ++i) {
                wide[i] = static_cast<wchar_t>(i % 2 ? 0x4E2D + i : 'a' + i % 26);
                narrow[i] = static_cast<char>('A' + i % 26);
                expected.push_back(wide[i]);
            }
            wide[length] = 0;
            narrow[length] = 0;
            const std::wstring narrowExpected(narrow, narrow + length);
            for (size_t room :
                 {size_t(0), length / 2, length > 0 ? length - 1 : 0, length, length + 1, size_t(10240)}) {
                for (BoundedFormat f : Bounded()) {
                    const auto wideRun = KEZ_FORMATTING(L"%s", static_cast<const wchar_t*>(wide));
                    EXPECT_EQ(RunBounded(wideRun, f, room), Expected(expected, room))
                        << "offset " << offset << " length " << length << " room " << room;
                    const auto narrowRun = KEZ_FORMATTING(L"%hs", static_cast<const char*>(narrow));
                    EXPECT_EQ(RunBounded(narrowRun, f, room), Expected(narrowExpected, room))
                        << "narrow, offset " << offset << " length " << length << " room " << room;
                }
            }
            EXPECT_EQ(OurCount(KEZ_FORMATTING(L"%s", static_cast<const wchar_t*>(wide))), static_cast<int>(length));
        }
    }
}

TEST(WideFormat, LongStringsAtEveryAlignmentAndCut) {
    for (bool wideVectors : {true, false}) {
        SCOPED_TRACE(wideVectors ? "widest vectors" : "SSE2");
        kez::WideFormatAllowWideVectors(wideVectors);
        ExpectLongStrings();
    }
    kez::WideFormatAllowWideVectors(true);
}

// With no buffer the runtime only counts, whatever the count given.
TEST(WideFormat, NullBufferOnlyCounts) {
    for (BoundedFormat f : Bounded()) {
        EXPECT_EQ(CallBounded(f, nullptr, 0, L"%d", 12345), 5);
        EXPECT_EQ(CallBounded(f, nullptr, 0, L""), 0);
        EXPECT_EQ(CallBounded(f, nullptr, 3, L"%s=%.1f", L"key", 7.25), 7);
    }
    EXPECT_EQ(CallCount(kez::WideFormatCountV, L"%s=%d", L"key", 7), 5);
    EXPECT_EQ(CallBounded(kez::WideFormatV, nullptr, 0, L"%2000000000d%2000000000d", 1, 2), -1);
}

// %n: nothing is written through the pointer and the call fails where it stands, with the text
// before it written and terminated when there is room. Wine's runtime still writes the count
// and goes on, so under Wine only ours is checked; on Windows the runtime's result is expected.
TEST(WideFormat, RefusesPercentN) {
    std::vector<BoundedFormat> formats = {kez::WideFormatV};
#if defined(_WIN32)
    if (!UnderWine()) formats.push_back(_vsnwprintf);
#endif
    for (BoundedFormat f : formats) {
        for (const wchar_t* pszFormat : {L"ab%ncd%d", L"ab%hncd%d", L"ab%5ncd%d", L"ab%lln%d"}) {
            SCOPED_TRACE(PrintableWide(pszFormat));
            int nTarget = 77;
            std::wstring buffer(8, kSentinel);
            EXPECT_EQ(CallBounded(f, &buffer[0], 7, pszFormat, &nTarget, 5), -1);
            EXPECT_EQ(nTarget, 77);
            EXPECT_EQ(PrintableWide(buffer), "ab\\0~~~~~");
            buffer.assign(3, kSentinel);
            EXPECT_EQ(CallBounded(f, &buffer[0], 2, pszFormat, &nTarget, 5), -1);
            EXPECT_EQ(PrintableWide(buffer), "ab~");
            EXPECT_EQ(CallBounded(f, nullptr, 0, pszFormat, &nTarget, 5), -1);
            EXPECT_EQ(nTarget, 77);
        }
    }
    int nTarget = 77;
    EXPECT_EQ(CallCount(kez::WideFormatCountV, L"ab%ncd", &nTarget), -1);
    EXPECT_EQ(nTarget, 77);
}

TEST(WideFormat, HugeFieldsAreBoundedAndCountedAsAnError) {
    std::vector<wchar_t> buffer(17, kSentinel);
    EXPECT_EQ(CallBounded(kez::WideFormatV, buffer.data(), 16, L"%2000000000d%2000000000d", 1, 2), -1);
    EXPECT_EQ(buffer[15], L' ');
    EXPECT_EQ(buffer[16], kSentinel);
    EXPECT_EQ(CallCount(kez::WideFormatCountV, L"%2000000000d%2000000000d", 1, 2), -1);
    EXPECT_EQ(CallCount(kez::WideFormatCountV, L"%1000000000d", 1), 1000000000);
}

// Integers in wide fields and with long precisions, which Wine's runtime cannot format (it
// overruns its heap), so they are kept out of the generated formats. The texts rest on the
// runtime's documented rules (the precision is the least number of digits, '#' adds "0x" or a
// leading zero) and on its zero padding to the width despite a precision, which the table
// above shows for narrow fields; the runtime itself is asked only on Windows.
TEST(WideFormat, LongIntegerFieldsFollowTheDocumentedRuntime) {
    const std::vector<Case> cases = {
        KEZ_CASE(L"-000000000000000000000000000005|                                     123|", L"%.30d|%40d|", -5, 123),
        KEZ_CASE(L"00000000000000000007     |0x0000000000000000000000ff|-0000000000000000000001",
                 L"%-25.20u|%#.24x|%.22I64d", 7, 255, (int64_t)-1),
        KEZ_CASE(L"000000000000000000000000000042|+0000000000000000000000003|000000000000000000010",
                 L"%030.20d|%+.25d|%#.21o", 42, 3, 8),
        KEZ_CASE(L"                   -00000000000000000009|", L"%40.20d|", -9),
    };
#if defined(_WIN32)
    bool bRuntime = !UnderWine();
#else
    bool bRuntime = false;
#endif
    ExpectTexts(cases, bRuntime);
    ExpectCuts(cases, bRuntime);
}

// Random formats built from a grammar over an argument pack: each directive consumes the
// next arguments with a conversion of their type, so every generated format is well defined.
enum ArgType { kInt, kInt64, kWide, kNarrow, kPointer, kDouble };
const ArgType kPack[] = {kInt,     kDouble, kInt,  kWide,   kInt64, kDouble, kNarrow, kInt,   kInt,
                         kPointer, kInt,    kWide, kDouble, kInt64, kInt,    kInt,    kNarrow};
const size_t kPackSize = sizeof(kPack) / sizeof(kPack[0]);
const size_t kDoubles = 3;

bool IsFinite(double v) { return v - v == 0; }

// Doubles whose exact decimal expansion has at most 17 significant digits (n / 2^j with
// n * 5^j below 10^17, and integers n * 2^j below 10^17), so that Wine's runtime, which
// rounds the exact expansion, and the Windows one, which rounds 17 digits, agree at any
// precision; exact halves are frequent. Then zeros, infinities and the two common NaNs.
double RandomExactDouble(std::mt19937& rng) {
    const uint64_t kTen17 = 100000000000000000ull;
    uint64_t uRandom = (uint64_t)rng() << 32 | rng();
    double sign = rng() % 2 ? -1.0 : 1.0;
    switch (rng() % 12) {
    case 0: {
        const uint64_t specials[] = {
            0x7ff0000000000000ull, 0xfff0000000000000ull, 0xfff8000000000000ull, 0x7ff8000000000000ull, 0,
            0x8000000000000000ull};
        uint64_t u = specials[rng() % 6];
        double v;
        memcpy(&v, &u, sizeof v);
        return v;
    }
    case 1: {
        int j = (int)(rng() % 40);
        uint64_t uMax = std::min<uint64_t>(kTen17 >> j, 1ull << 53);
        return sign * std::ldexp((double)(uRandom % uMax), j);
    }
    default: {
        int j = (int)(rng() % 25);
        uint64_t uMax = kTen17;
        for (int i = 0; i < j; ++i) uMax /= 5;
        uMax = std::min<uint64_t>(uMax, 1ull << 53);
        // Few digits as often as many.
        uint64_t uLimit = rng() % 2 ? uMax : std::min<uint64_t>(uMax, 1000);
        return sign * std::ldexp((double)(uRandom % uLimit), -j);
    }
    }
}

std::wstring RandomFormat(std::mt19937& rng, const double* pDoubles) {
    auto pick = [&](const std::vector<const wchar_t*>& v) { return std::wstring(v[rng() % v.size()]); };
    auto number = [&]() { return std::to_wstring(rng() % 3 == 0 ? rng() % 30 : rng() % 6); };
    std::wstring f;
    size_t arg = 0;
    size_t nDouble = 0;
    while (arg < kPackSize) {
        switch (rng() % 6) {
        case 0: f += pick({L"", L"ab", L" ", L"[x] ", L"\x00e9", L"0x", L"%%", L"%q", L"%5%%", L"%I6"}); continue;
        default: break;
        }
        // Wine's runtime overruns its heap for integers in fields wider than 16 or so, and for
        // integer precisions from 20 up; generated integer directives stay inside (the table
        // has a few wider cases that are safe), text directives take any field.
        bool bStar = kPack[arg] == kInt && arg + 1 < kPackSize &&
                     (kPack[arg + 1] == kWide || kPack[arg + 1] == kNarrow || kPack[arg + 1] == kDouble) &&
                     rng() % 2 == 0;
        if (bStar) ++arg;
        ArgType t = kPack[arg];
        bool bText = t == kWide || t == kNarrow;
        // Floating point: Wine's runtime pads left-justified %a, some narrow %a fields and
        // infinities or NaNs in %e or left-justified fields its own way, writes a sign twice
        // for "% +a" and "%++a", ignores '#' and precision 0 for infinities and NaNs, and
        // rounds %g from 18 digits up differently (see the documented cases); generated
        // directives keep out of those. The tables cover %a's fields.
        std::wstring conversion;
        int nPrecisionLimit = bText ? 30 : 17;
        bool bNoLeft = false;
        bool bNoSpace = false;
        bool bSpecial = false;
        if (t == kDouble) {
            conversion = pick({L"", L"", L"", L"l", L"L", L"h", L"I64", L"ll"}) +
                         pick({L"f", L"f", L"e", L"E", L"g", L"g", L"G", L"a", L"A"});
            if (bStar && (conversion.back() == L'a' || conversion.back() == L'A')) conversion.back() = L'f';
            wchar_t c = conversion.back();
            nPrecisionLimit = c == L'g' || c == L'G' ? 18 : c == L'a' || c == L'A' ? 20 : 26;
            bNoLeft = c == L'a' || c == L'A' || !IsFinite(pDoubles[nDouble]);
            bNoSpace = c == L'a' || c == L'A';
            bSpecial = !IsFinite(pDoubles[nDouble]);
            ++nDouble;
        }
        std::wstring d = L"%";
        for (int i = rng() % 4; i > 0; --i) {
            std::wstring flag = pick({L"-", L"+", L" ", L"#", L"0"});
            bool bRepeat = d.find(flag) != std::wstring::npos;
            if (!(bNoLeft && flag == L"-") && !(bNoSpace && (flag == L" " || bRepeat)) && !(bSpecial && flag == L"#"))
                d += flag;
        }
        if (bStar)
            d += L"*";
        else if (rng() % 2 && !bNoSpace && !bSpecial)
            d += bText ? number() : std::to_wstring(rng() % (t == kDouble ? 40 : 17));
        if (rng() % 2) {
            unsigned uPrecision = static_cast<unsigned>(rng() % nPrecisionLimit);
            if (bSpecial && uPrecision == 0) uPrecision = 1;
            d += L"." + (rng() % 4 || bSpecial ? std::to_wstring(uPrecision) : std::wstring());
        }
        switch (t) {
        case kInt:
            d += pick({L"d", L"i", L"u", L"x", L"X", L"o", L"hd", L"hu", L"hx", L"ld", L"lx", L"I32d", L"c", L"C",
                       L"hc", L"lc", L"wc", L"Lx", L"hhd"});
            break;
        case kInt64:
            d += pick({L"I64d", L"I64u", L"I64x", L"I64X", L"lld", L"llu", L"llx", L"jd", L"I64o", L"jx"});
            break;
        case kWide: d += pick({L"s", L"ls", L"ws", L"lS", L"wS"}); break;
        case kNarrow: d += pick({L"S", L"hs", L"hS"}); break;
        case kPointer: d += pick({L"p", L"Ix", L"Id", L"zu", L"Iu"}); break;
        case kDouble: d += conversion; break;
        }
        f += d;
        ++arg;
    }
    return f;
}

#define KEZ_PACK_ARGS                                                                             \
    3, d[0], -42, L"wide", (int64_t)-123456789012LL, d[1], "narrow", 255, 0x41, (void*)0x12ab, 0, \
        (const wchar_t*)nullptr, d[2], (int64_t)0x7fffffffffffffffLL, -17, INT32_MIN, (const char*)nullptr

TEST(WideFormat, GeneratedFormatsAgreeWithTheRuntime) {
    std::mt19937 rng(20261222);
    for (int i = 0; i < 10000; ++i) {
        double d[kDoubles];
        for (double& v : d) v = RandomExactDouble(rng);
        std::wstring format = RandomFormat(rng, d);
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
