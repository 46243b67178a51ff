// The wide formatter on any format, with a fixed pack of arguments that is safe whatever the
// conversions take it for: every argument is a pointer to a string that reads as a wide and
// as a narrow string, and as an integer or a character it is only a number. The format is
// cut before it could ask for more arguments than there are. Checks: nothing written past
// the buffer, the cut result is a prefix of the whole text with the runtime's return value
// and terminator, and counting mode gives the whole length.
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>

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
    // Each '%' and each '*' takes at most one argument.
    size_t nTaken = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == 0 || ((format[i] == L'%' || format[i] == L'*') && ++nTaken > kPackSize)) {
            format.resize(i);
            break;
        }
    }

    const size_t kWhole = 4096;
    std::vector<wchar_t> whole(kWhole + 1, kSentinel);
    int nWhole = Bounded(whole.data(), kWhole, format.c_str(), KEZ_PACK);
    Check(whole[kWhole] == kSentinel);
    int nCounted = Count(format.c_str(), KEZ_PACK);
    Check(nCounted >= -1);
    if (nWhole >= 0) Check(nCounted == nWhole);
    else Check(nCounted == -1 || (size_t)nCounted > kWhole);

    std::vector<wchar_t> cut(nCount + 1, kSentinel);
    int nCut = Bounded(cut.data(), nCount, format.c_str(), KEZ_PACK);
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
