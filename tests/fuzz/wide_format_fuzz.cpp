// The wide formatter on any format, with a pack of arguments that is safe whatever the
// conversions take it for: every integer-class argument is a pointer to a string that reads
// as a wide and as a narrow string, and as an integer or a character it is only a number;
// eight doubles follow, whose bytes come from the input after the format's terminating
// character (the defaults cover what is not given). On x86-64 doubles travel apart from the
// integer class, so a double conversion reads one of the eight and never a pointer's slot.
// The format is cut before it could ask for more arguments of either kind than there are.
// Checks: nothing written past the buffer, the cut result is a prefix of the whole text with
// the runtime's return value and terminator, and counting mode gives the whole length.
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/standins/wide_format.h"

namespace {

const wchar_t kSentinel = 0x7777;

// L"ab%" reads as the narrow string "a" too; pointers are distinct so that %p varies.
const wchar_t kStrings[4][4] = {L"ab%", L"xyz", L"", L"Q"};
#define KEZ_A kStrings[0]
#define KEZ_B kStrings[1]
#define KEZ_C kStrings[2]
#define KEZ_D kStrings[3]
#define KEZ_PACK8 KEZ_A, KEZ_B, KEZ_C, KEZ_D, KEZ_A, KEZ_B, KEZ_C, KEZ_D
#define KEZ_PACK KEZ_PACK8, KEZ_PACK8, KEZ_PACK8, KEZ_PACK8
const size_t kPackSize = 32;

const size_t kDoubles = 8;
const uint64_t kDefaultDoubles[kDoubles] = {
    0x4029000000000000ull,  // 12.5
    0x8000000000000000ull,  // -0.0
    0x7ff0000000000000ull,  // infinity
    0xfff8000000000000ull,  // the indefinite NaN
    0x0000000000000001ull,  // the least subnormal
    0x7fefffffffffffffull,  // the greatest double
    0x3fb999999999999aull,  // 0.1
    0x7ff0000000000001ull,  // a signalling NaN
};

bool ReadsADouble(wchar_t c) {
    return c == L'e' || c == L'E' || c == L'f' || c == L'g' || c == L'G' || c == L'a' || c == L'A';
}

#define KEZ_DOUBLES d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]

int Bounded(wchar_t* pOut, size_t nCount, const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    int n = kez::WideFormatV(pOut, nCount, pszFormat, args);
    va_end(args);
    return n;
}

int Count(const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    int n = kez::WideFormatCountV(pszFormat, args);
    va_end(args);
    return n;
}

void Check(bool b) {
    if (!b) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize < 1) return 0;
    size_t nCount = pData[0];
    std::wstring format = WideFromBytes(pData + 1, nSize - 1);
    double d[kDoubles];
    memcpy(d, kDefaultDoubles, sizeof d);
    // Each '%' and each '*' takes at most one argument, and each double needs a conversion
    // letter that reads one.
    size_t nTaken = 0, nDoubles = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == 0) {
            size_t nFrom = 1 + 2 * (i + 1);
            if (nFrom < nSize) memcpy(d, pData + nFrom, nSize - nFrom < sizeof d ? nSize - nFrom : sizeof d);
        }
        if (format[i] == 0 || ((format[i] == L'%' || format[i] == L'*') && ++nTaken > kPackSize) ||
            (ReadsADouble(format[i]) && ++nDoubles > kDoubles)) {
            format.resize(i);
            break;
        }
    }

    const size_t kWhole = 4096;
    std::vector<wchar_t> whole(kWhole + 1, kSentinel);
    int nWhole = Bounded(whole.data(), kWhole, format.c_str(), KEZ_PACK, KEZ_DOUBLES);
    Check(whole[kWhole] == kSentinel);
    int nCounted = Count(format.c_str(), KEZ_PACK, KEZ_DOUBLES);
    Check(nCounted >= -1);
    if (nWhole >= 0)
        Check(nCounted == nWhole);
    else
        Check(nCounted == -1 || (size_t)nCounted > kWhole);

    std::vector<wchar_t> cut(nCount + 1, kSentinel);
    int nCut = Bounded(cut.data(), nCount, format.c_str(), KEZ_PACK, KEZ_DOUBLES);
    Check(cut[nCount] == kSentinel);
    size_t nStored = nCount;
    if (nCounted >= 0 && (size_t)nCounted < nCount) {
        Check(nCut == nCounted);
        Check(cut[(size_t)nCounted] == 0);
        nStored = (size_t)nCounted;
    } else if (nCounted >= 0 && (size_t)nCounted == nCount) {
        Check(nCut == nCounted);
    } else {
        Check(nCut == -1);
    }
    for (size_t i = 0; i < nStored && i < kWhole; ++i) Check(cut[i] == whole[i]);
    return 0;
}
