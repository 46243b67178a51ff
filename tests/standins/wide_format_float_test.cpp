// Floating point through the wide formatter. The first table holds what the Windows runtime and
// Wine's agree on, and on Windows runs through the runtime too. The second holds what rests on
// the Windows runtime's documented behaviour where Wine's runtime prints something else: it runs
// through the runtime only on Windows itself. On Linux the digits are also checked against
// glibc's correctly rounded printf.
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "platform/standins/decimal_digits.h"
#include "wide_format_support.h"

namespace {

double FromBits(uint64_t u) {
    double v;
    memcpy(&v, &u, sizeof v);
    return v;
}

const double kInf = FromBits(0x7ff0000000000000ull);
const double kIndefinite = FromBits(0xfff8000000000000ull);  // what 0.0 / 0.0 makes
const double kQuietNan = FromBits(0x7ff8000000000000ull);

const std::vector<Case>& SharedCases() {
    static const std::vector<Case> cases = {
        KEZ_CASE(L"jitter 12.50 ms, cpu 37.250000%, g=0.0001 e=1.000000e+010", L"jitter %.2f ms, cpu %f%%, g=%g e=%e",
                 12.5, 37.25, 0.0001, 1e10),
        // a double takes its full slot: what follows it is read right
        KEZ_CASE(L"1.50 x 7|2.5e+000 y", L"%.2f %s %d|%.1e %S", 1.5, L"x", 7, 2.5, "y"),
        // every size modifier reads a double
        KEZ_CASE(L"1.500000|1.500000|1.500000|1.500000|1.500000|1.5|1.500000E+000", L"%lf|%Lf|%hf|%I64f|%llf|%lg|%LE",
                 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5),
        // widths, precisions and flags
        KEZ_CASE(L"002.3|-1.50e+000|+0000003| 01E-009", L"%05.1f|%-07.2e|%+08.3g|% 08.3G", 2.25, -1.5, 3.0, 1e-9),
        KEZ_CASE(L"3.5         |-000000003.5|+1.000000| 1.000000e+000", L"%-12g|%012g|%+f|% e", 3.5, -3.5, 1.0, 1.0),
        KEZ_CASE(L"   1.23E+004|-1.23e+004  |-001.23e+004|1.234568e+004", L"%12.2E|%-12.2e|%012.2e|%e", 12345.678,
                 -12345.678, -12345.678, 12345.678),
        KEZ_CASE(L"  1.50|3.1|1.0e+000|        2.5", L"%*.*f|%.*f|%.*e|%*1g", 6, 2, 1.5, 1, 3.14159, 1, 1.0, 1, 2.5),
        // halves round up on the digits; what is below a half rounds down
        KEZ_CASE(L"0.13|1|3|2e+001|3e+001|2|3|0.3|0.1|2.67", L"%.2f|%.0f|%.0f|%.0e|%.0e|%.0g|%.0g|%.1f|%.1f|%.2f",
                 0.125, 0.5, 2.5, 15.0, 25.0, 1.5, 2.5, 0.35, 0.05, 2.675),
        // precision 0, with and without '#'
        KEZ_CASE(L"1.|1.|1.e+000|3.|0e+000|0.e+000|0|0.|0.0|2",
                 L"%#.0f|%#.0g|%#.0e|%#.0g|%.0e|%#.0e|%.1g|%#.1g|%#.2g|%.0f", 1.0, 1.0, 1.0, 2.5, 0.0, 0.0, 0.0, 0.0,
                 0.0, 1.5),
        // zeros, negative zero
        KEZ_CASE(L"-0.000000|-0.000000e+000|-0|0|0.00000|0.000000", L"%f|%e|%g|%g|%#g|%f", -0.0, -0.0, -0.0, 0.0, 0.0,
                 0.0),
        // %g between its two forms, near powers of ten, carries through every digit
        KEZ_CASE(L"1e-005|0.0001|100000|1e+006|123456|1.23457e+006|1e+015|1.234e-005|0.000123400|1.23457e+008",
                 L"%g|%g|%g|%g|%g|%g|%g|%g|%#g|%#g", 1e-5, 0.0001, 100000.0, 1e6, 123456.0, 1234567.0, 1e15, 0.00001234,
                 0.0001234, 123456789.0),
        KEZ_CASE(L"10.0|10|0.0001|1e+006|99999.9|9.999e+000|9.999|10.00|1.00e+001",
                 L"%#.3g|%.3g|%g|%g|%g|%.3e|%.3f|%.2f|%.2e", 9.9999, 9.9999, 0.000099999995, 999999.5, 99999.95, 9.9995,
                 9.9995, 9.999, 9.999),
        // extremes and subnormals
        KEZ_CASE(L"4.941e-324|9.99989e-321|1.797693e+308|1.7976931348623157e+308|2.225074e-308|4.9406564584124654E-324",
                 L"%.3e|%g|%e|%.16e|%e|%.16E", 5e-324, 1e-320, DBL_MAX, DBL_MAX, DBL_MIN, 5e-324),
        KEZ_CASE(L"10000000000000000000000.000000|1e+022|0.000000", L"%f|%g|%f", 1e22, 1e22, 1e-300),
        // infinities and NaNs: their texts round like digits
        KEZ_CASE(L"1.#INF00|-1.#INF00|1|1.$|1.#J|1.#IO|1.#INF|1.#INF0000", L"%f|%f|%.0f|%.1f|%.2f|%.3f|%.4f|%.8f", kInf,
                 -kInf, kInf, kInf, kInf, kInf, kInf, kInf),
        KEZ_CASE(L"1.#INF00e+000|1.#INF|-1.#INF|  1.#INF00|0000001.#J|+1.#INF00|   1.#INF00e+000|0001.#INF00e+000",
                 L"%e|%g|%g|%10f|%010.2f|%+f|%16e|%016e", kInf, kInf, -kInf, kInf, kInf, kInf, kInf, kInf),
        KEZ_CASE(L"-1.#IND00|1.#QNAN0|1.#QNAN0E+000|-1.#IND|-1.#J|-01.#IND00|1.#QNB|1.#QNAN",
                 L"%f|%f|%E|%G|%.2f|%010f|%.4f|%g", kIndefinite, kQuietNan, kQuietNan, kIndefinite, kIndefinite,
                 kIndefinite, kQuietNan, kQuietNan),
        // hexadecimal: 13 digits unless told, halves round up, a carry goes into the lead digit
        KEZ_CASE(L"0x1.0000000000000p+0|0X1.8000000000000P+0|0x0.0000000000000p+0|-0x0.0000000000000p+0|"
                 L"0x0.0000000000001p-1022|0x1.999999999999ap-4|+0x1.7e43c8800759cp+996",
                 L"%a|%A|%a|%a|%a|%a|%+a", 1.0, 1.5, 0.0, -0.0, 5e-324, 0.1, 1e300),
        KEZ_CASE(L"0x2.0p+0|0x1.1p+0|0x2p+0|0x1p+1|0x1.p+0|0X1.P+1|0x1.00000000000000000000p+0|0x2.000p+0|0x1p-1022",
                 L"%.1a|%.1a|%.0a|%.0a|%#.0a|%#.0A|%.20a|%.3a|%.0a", 1.96875, 1.03125, 1.5, 2.5, 1.0, 2.0, 1.0,
                 1.999999, FromBits(0x0008000000000000ull)),
        KEZ_CASE(L"0x1.#INF000000000p+0|-0x1.#IND000000000p+0|0x1.#Jp+0|0x000001.8000000000000p+1|"
                 L"    +0x1.8000000000000p+1|-0X00001.8000000000000P+1| 0x1.8000000000000p+1",
                 L"%a|%a|%.2a|%025a|%+25a|%025A|% a", kInf, kIndefinite, kInf, 3.0, 3.0, -3.0, 3.0),
        // 'F' is a size modifier, not a conversion
        KEZ_CASE(L"|1.500000", L"%F|%Ff", 1.5),
    };
    return cases;
}

TEST(WideFormatFloat, GivesTheRuntimesText) { ExpectTexts(SharedCases(), true); }

TEST(WideFormatFloat, CutsAtEveryBufferSize) { ExpectCuts(SharedCases(), true); }

std::wstring Repeated(wchar_t c, size_t n) { return std::wstring(n, c); }

// Where Wine's runtime prints otherwise. Each group says what its expectation rests on.
const std::vector<Case>& DocumentedCases() {
    static const std::wstring s1e300 = L"10000000000000001" + Repeated(L'0', 284) + L".000000";
    static const std::vector<Case> cases = {
        // The Windows runtime prints at most 17 significant digits and pads with zeros; Wine's
        // prints the exact binary expansion.
        KEZ_CASE(L"0.333333333333333310000000000000|0.10000000000000001000", L"%.30f|%.20f", 1.0 / 3, 0.1),
        KEZ_CASE(L"1208925819614629200000000|1.00000000000000010000e+300", L"%.0f|%.20e", 1208925819614629174706176.0,
                 1e300),
        Case{s1e300.c_str(), L"%f", KEZ_FORMATTING(L"%f", 1e300)},
        KEZ_CASE(
            L"0.10000000000000001|0.1000000000000000100000000|1.0000000000000001000000000e-001|0.33333333333333331",
            L"%.25g|%#.25g|%.25e|%.18g", 0.1, 0.1, 0.1, 1.0 / 3),
        // ... and rounds those 17 digits, not the exact value: 0.105 is 0.10499999999999999611...,
        // whose 17 digits 0.10500000000000000 round up.
        KEZ_CASE(L"0.11|0.16|0.19|0.1", L"%.2f|%.2f|%.2f|%.1f", 0.105, 0.155, 0.185, 0.105),
        // The runtime's parse table reads digits after a precision's '*' as more precision, as
        // after a width's; Wine's stops there.
        KEZ_CASE(L"00000000003|4|000000000003|4|3|4", L"%.*1d|%d|%*.*2d|%d|%.*5d|%d", 1, 3, 4, 1, 1, 3, 4, -1, 3, 4),
        // The runtime builds the whole text and then pads it; Wine's pads a left-justified %a
        // and infinities or NaNs before their exponent, shortens %f of them and pads a %e of
        // them with a short precision too much.
        KEZ_CASE(
            L"1.#INF00        |1.#INF00e+000   |1.$e+000  |0x1.8000000000000p+1     |-1.#IND        |      1.$E+000|",
            L"%-16f|%-16e|%-10.1e|%-25a|%-15g|%14.1E|", kInf, kInf, kInf, 3.0, kIndefinite, kInf),
        // One sign: '+' wins over ' ', and a flag given twice counts once, for %a too; Wine's
        // writes a sign twice there.
        KEZ_CASE(L"+0x1.0000000000000p+0|+1.0|+0x1p+0|   +1", L"% +a|% +.1f|%++5.0a|%++5.0f", 1.0, 1.0, 1.0, 1.0),
        // Infinities and NaNs follow the rules of digits: %g's precision 0 is 1, '#' keeps the
        // point and %g's zeros. Wine's prints them whole for %.0g and ignores '#' for them.
        KEZ_CASE(L"1|-1|1.#INF0|1.|1.e+000|0x1.p+0|-1.#IND0|1.#QNAN", L"%.0g|%.0G|%#g|%#.0f|%#.0e|%#.0a|%#g|%#g", kInf,
                 kIndefinite, kInf, kInf, kInf, kInf, kIndefinite, kQuietNan),
        // The runtime's texts for NaNs: "IND" is only the indefinite (negative, no payload);
        // other quiet NaNs are "QNAN" whatever their sign. Wine's says "IND" for every negative NaN.
        KEZ_CASE(L"-1.#QNAN0|1.#QNAN0", L"%f|%f", FromBits(0xfff8000000000001ull), FromBits(0x7ff8000000000001ull)),
    };
    return cases;
}

TEST(WideFormatFloat, FollowsTheDocumentedRuntimeWhereWineDiffers) {
#if defined(_WIN32)
    ExpectTexts(DocumentedCases(), !UnderWine());
#else
    ExpectTexts(DocumentedCases(), false);
#endif
}

// A signalling NaN is "SNAN". Passing one through an x87 register makes it quiet, so the
// case runs where doubles travel in SSE registers or memory only.
#if !defined(__i386__) && !defined(_M_IX86)
TEST(WideFormatFloat, NamesSignallingNans) {
    std::vector<Case> cases = {
        KEZ_CASE(L"1.#SNAN0|-1.#SNAN0|1.#SNAN", L"%f|%f|%g", FromBits(0x7ff0000000000001ull),
                 FromBits(0xfff0000000000001ull), FromBits(0x7ff4000000000000ull)),
    };
    ExpectTexts(cases, false);
}
#endif

// Long precisions are zeros, counted without being stored.
TEST(WideFormatFloat, HugePrecisionsAreCounted) {
    EXPECT_EQ(CallCount(kez::WideFormatCountV, L"%.1000000000f", 1.0), 1000000002);
    EXPECT_EQ(CallCount(kez::WideFormatCountV, L"%.2147483647e", 1.0), -1);
    std::wstring buffer(11, kSentinel);
    EXPECT_EQ(CallBounded(kez::WideFormatV, &buffer[0], 10, L"%.1000000000f", 0.25), -1);
    EXPECT_EQ(PrintableWide(buffer), "0.25000000~");
}

#if !defined(_WIN32)
// The 17 digits of |v| rounded half up from glibc's exact expansion, and the point's position.
std::string ReferenceDigits(double v, int* pnPoint) {
    static char text[1200];
    snprintf(text, sizeof text, "%.1100e", fabs(v));
    std::string all(1, text[0]);
    const char* p = text + 2;
    while (*p != 'e') all += *p++;
    *pnPoint = atoi(p + 1) + 1;
    std::string digits = all.substr(0, kez::kDecimalDigits);
    if (all[kez::kDecimalDigits] >= '5') {
        int i = kez::kDecimalDigits - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits = "1" + digits.substr(0, kez::kDecimalDigits - 1);
            ++*pnPoint;
        }
    }
    return digits;
}

::testing::AssertionResult DigitsMatch(double v) {
    char digits[kez::kDecimalDigits];
    int nPoint = kez::DecimalDigits(v, digits);
    int nExpectedPoint;
    std::string expected = ReferenceDigits(v, &nExpectedPoint);
    if (std::string(digits, kez::kDecimalDigits) == expected && nPoint == nExpectedPoint)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << v << ": " << std::string(digits, kez::kDecimalDigits)
                                         << " " << nPoint << ", expected " << expected << " " << nExpectedPoint;
}

TEST(DecimalDigits, AgreeWithTheExactExpansion) {
    std::vector<double> edges = {DBL_MAX, DBL_MIN, 5e-324, FromBits(0x000fffffffffffffull), 1.0, 0.1, 1.0 / 3,
                                 // ties at the 18th digit: they round up
                                 1125899906842624.25, 1125899906842624.75, 2251799813685248.5, 0.5, 9007199254740993.0,
                                 // 17 nines, and carries into a new digit
                                 99999999999999999.0, 9.9999999999999995e22, 0.99999999999999994};
    for (int e = -323; e <= 308; ++e) {
        double v = strtod(("1e" + std::to_string(e)).c_str(), nullptr);
        edges.push_back(v);
        edges.push_back(nextafter(v, 0.0));
        edges.push_back(nextafter(v, INFINITY));
    }
    for (int e = -1074; e <= 1023; ++e) edges.push_back(ldexp(1.0, e));
    for (double v : edges) EXPECT_TRUE(DigitsMatch(v));

    std::mt19937_64 rng(20261224);
    for (int i = 0; i < 30000; ++i) {
        uint64_t u = rng() & 0x7fffffffffffffffull;
        if (i % 4 == 0) u &= 0x000fffffffffffffull;  // subnormals
        double v = FromBits(u);
        if (!std::isfinite(v) || v == 0) continue;
        ASSERT_TRUE(DigitsMatch(v));
    }
}

// Random doubles in %e, %f and %g against glibc where the two runtimes' rules give the same text:
// at most 17 significant digits and no half to break (glibc breaks exact ties to even, and
// rounds the exact value where ours rounds 17 digits). glibc's two-digit exponents are widened.
TEST(WideFormatFloat, AgreesWithGlibcBelowSeventeenDigits) {
    std::mt19937_64 rng(7);
    int nCompared = 0;
    for (int i = 0; i < 20000; ++i) {
        double v = FromBits(rng());
        if (!std::isfinite(v)) continue;
        if (i % 2) v = ldexp((double)(rng() >> 11), -(int)(rng() % 120)) * (rng() % 2 ? 1 : -1);
        wchar_t cConversion = L"efg"[rng() % 3];
        int nPrecision = (int)(rng() % 17);
        char exact[1200];
        snprintf(exact, sizeof exact, "%.1100e", fabs(v));
        int nPoint = atoi(strchr(exact, 'e') + 1) + 1;
        int nSignificant = cConversion == L'e'   ? nPrecision + 1
                           : cConversion == L'f' ? nPrecision + nPoint
                                                 : (nPrecision ? nPrecision : 1);
        if (nSignificant > 16 || nSignificant < 0) continue;
        // The exact digits after the cut, to the 17th and past it: no 4999... or 5000... there.
        std::string all(1, exact[0]);
        all += std::string(exact + 2, strchr(exact, 'e'));
        std::string tail = all.substr((size_t)nSignificant, 17 - (size_t)nSignificant);
        if ((tail[0] == '4' && tail.find_first_not_of('9', 1) == std::string::npos) ||
            (tail[0] == '5' && tail.find_first_not_of('0', 1) == std::string::npos))
            continue;
        wchar_t format[16];
        swprintf(format, 16, L"%%.%d%lc", nPrecision, (wint_t)cConversion);
        wchar_t glibc[400];
        swprintf(glibc, 400, format, v);
        std::wstring expected = glibc;
        size_t nE = expected.find(L'e');
        if (nE != std::wstring::npos && expected.size() - nE == 4) expected.insert(nE + 2, L"0");
        std::wstring ours(400, 0);
        int n = CallBounded(kez::WideFormatV, &ours[0], 400, format, v);
        ASSERT_GE(n, 0);
        ours.resize((size_t)n);
        ASSERT_EQ(PrintableWide(ours), PrintableWide(expected)) << PrintableWide(format) << " " << std::hexfloat << v;
        ++nCompared;
    }
    EXPECT_GT(nCompared, 5000);
}
#endif

}  // namespace
