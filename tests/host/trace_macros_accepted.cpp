// Statements whose formats fit their arguments, and the lines they give. The host kit test
// compares the lines; the compile tests build this file with every compiler the build finds,
// warnings as errors. No C++ library here: it is also built in the Microsoft ABI without one.
#include "trace/trace_macros.h"

#include <stddef.h>
#include <stdint.h>

#include "trace_macros_cases.h"

namespace {

enum Colour { kRed = 2 };
enum class Scoped : unsigned short { kThree = 3 };

template <typename T>
void Generic(T value) {
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"generic %d", value);
}

int Plain() { return 7; }

// A reference to an array has a literal's type but no value at compile time: not checked.
template <size_t kLength>
void Wrapped(const wchar_t (&format)[kLength], double value) {
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", format, value);
}

}  // namespace

const wchar_t* const kAcceptedLines[] = {
    L"[Ok] plain % sign",
    L"[Ok] -1 2 3 ff FF 10",
    L"[Ok] 1 65 2 3 -4 65535",
    L"[Ok] abcdef",
    L"[Ok] -9000000000 18446744073709551615 123456789abc -1 10000000000 ABCDEF012345",
    L"[Ok] -7 8 9 beef",
    L"[Ok] -5 6",
    L"[Ok] 8 -3 ff",
    L"[Ok] wide|lit|buf|narrow|bytes|N",
    L"[Ok] (null) (null)",
    L"[Ok] [   7] [7   ] [ab] [   xy]",
    L"[Ok] 00042 +5  6 0xff 1  |",
    sizeof(void*) == 8 ? L"[Ok] 0000000000001234" : L"[Ok] 00001234",
    L"[Ok] joined 1 two",
    L"[Ok] generic 5",
    L"[Ok] runtime 3 x",
    L"[Ok] named 4",
    L"[Ok] 1.50 0.25 3.7 [ -2.50] 0.5",
};
const size_t kAcceptedLineCount = sizeof(kAcceptedLines) / sizeof(kAcceptedLines[0]);

void AcceptedStatements() {
    const wchar_t* wide = L"wide";
    wchar_t buffer[] = L"buf";
    const unsigned char bytes[] = "bytes";
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"plain %% sign");
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"%d %i %u %x %X %o", -1, 2, 3u, 255, 255u, 8);
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"%d %d %d %d %hd %hu", true, 'A', kRed, Scoped::kThree, static_cast<short>(-4),
              static_cast<unsigned short>(65535));
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"%c%c%C%hc%lc%wc", L'a', 'b', 'c', 'd', L'e', L'f');
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"%lld %llu %llx %I64d %I64u %I64X", -9000000000LL, UINT64_MAX, 0x123456789abcULL,
              static_cast<int64_t>(-1), static_cast<uint64_t>(10000000000ULL),
              static_cast<uint64_t>(0xABCDEF012345ULL));
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"%I32d %ld %lu %lx", static_cast<int32_t>(-7), static_cast<int32_t>(8),
              static_cast<uint32_t>(9), static_cast<uint32_t>(0xbeef));
#if defined(_WIN32)
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"%ld %lu", -5L, 6UL);  // long has 32 bits here
#else
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"%lld %llu", -5L, 6UL);  // and 64 here
#endif
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"%Iu %Id %Ix", sizeof(int64_t), static_cast<ptrdiff_t>(-3),
              static_cast<size_t>(0xff));
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"%s|%ls|%ws|%hs|%S|%hS", wide, L"lit", buffer, "narrow", bytes, "N");
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"%s %hs", nullptr, nullptr);
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"[%*d] [%-*d] [%.*s] [%*.*s]", 4, 7, 4, 7, 2, L"abcdef", 5, 2, L"xyz");
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"%05d %+d % d %#x %-3d|", 42, 5, 6, 255, 1);
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"%p", reinterpret_cast<void*>(0x1234));
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok",
              L"joined %d"
              L" %s",
              1, L"two");
    Generic(5);
    // Formats that are not literals pass unchecked.
    const wchar_t* runtime = L"runtime %d %s";
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", runtime, 3, L"x");
    static const wchar_t kNamed[] = L"named %d";
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", kNamed, 4);
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"%.2f %g %.1lf [%6.2f] %g", 1.5, 0.25, 3.7, -2.5, 0.5f);
}

// Compiled, never called: what the checker accepts beyond the lines above.
void AcceptedUncalled(const wchar_t* runtime, int& counter) {
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"%f %e %E %g %G %lf", 1.0, 2.0f, 3.0, 4.0, 5.0, 6.0);
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"%p %p %p %p", &counter, &Plain, runtime, nullptr);
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"%d %u %c", static_cast<char16_t>(1), static_cast<char32_t>(2), L'x');
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"%d", [&] { return ++counter; }());
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", runtime, 1.5, "anything");
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", (L"%d"), counter);
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", LR"(%s)", L"raw");
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", counter > 1 ? L"%d" : L"%u", 2.5);  // not a literal
    Wrapped(L"%d", 1.5);
    if (counter > 0)
        KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"%d", counter);
    else
        KEZ_TRACE(KEZ_LEVEL_ERROR, L"Ok", L"%s", L"else");
    KEZ_SCOPE(L"Ok", KEZ_LEVEL_INFO, L"100% %d literal");  // the name is an argument, not a format
}
