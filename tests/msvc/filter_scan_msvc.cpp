// The filter lists' scan compiled for the Microsoft ABI, against the runtime's own
// case-insensitive comparison at every position: subjects mostly in ASCII with letters
// beyond it that the runtime folds (also to ASCII), entries cut from the subject in the other
// case, across the edges of sixteen-character blocks, single characters and texts longer
// than the subject; each subject also inside a longer buffer whose rest must not count.
#include "host_check.h"
#include "host_crt.h"
#include "trace/filter_list.h"

extern "C" {
int __cdecl _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t n);
size_t __cdecl wcslen(const wchar_t* psz);
unsigned short __cdecl towlower(unsigned short c);
char* __cdecl setlocale(int nCategory, const char* pszLocale);
}

// What the library takes from the runtime, as the DLL has it.
wchar_t KezTowlower(wchar_t c) { return (wchar_t)towlower((unsigned short)c); }
size_t KezWcslen(const wchar_t* psz) { return wcslen(psz); }

namespace {

const wchar_t kAscii[] = L"abcdefgABCDEFG xyzXYZ-01@[`{";
const wchar_t kBeyond[] = L"\u212a\u0130\u00e9\u00c9\u0416\u0436\u03c3\u03a3";
const wchar_t kPairs[] = L"aAbBcCdDeEfFgGxXyYzZ\u00e9\u00c9\u0416\u0436\u03c3\u03a3k\u212a";

uint32_t g_uSeed = 4242;
uint32_t Next(uint32_t n) {
    g_uSeed = g_uSeed * 1103515245u + 12345u;
    return (g_uSeed >> 8) % n;
}

wchar_t OtherCase(wchar_t c) {
    for (uint32_t i = 0; kPairs[i]; ++i)
        if (kPairs[i] == c) return kPairs[i ^ 1];
    return c;
}

LogFilterList g_list;
wchar_t g_szSubject[400];
wchar_t g_szBuffer[400 + 12 * 128 + 1];

bool Expected(size_t nSubject) {
    for (uint32_t i = 0; i < g_list.Count(); ++i) {
        const wchar_t* pszText = g_list.At(i).szText;
        const size_t nText = wcslen(pszText);
        for (size_t pos = 0; pos + nText <= nSubject; ++pos)
            if (_wcsnicmp(g_szSubject + pos, pszText, nText) == 0) return g_list.At(i).bInclude;
    }
    return !g_list.At(g_list.Count() - 1).bInclude;
}

void ScanAgreesWithTheRuntime() {
    const uint32_t kLengths[] = {1, 15, 16, 17, 31, 32, 33, 47, 48, 49, 64, 100, 257, 258, 259, 300, 399};
    const uint32_t nAscii = sizeof(kAscii) / sizeof(wchar_t) - 1, nBeyond = sizeof(kBeyond) / sizeof(wchar_t) - 1;
    int nWrong = 0;
    for (uint32_t nLength : kLengths) {
        for (int round = 0; round < 400 && nWrong < 5; ++round) {
            // Beyond ASCII: any of kBeyond, or only Latin-1 (a block may then look almost ASCII).
            const uint32_t nFrom = round % 3 == 1 ? 2 : 0, nTo = round % 3 == 1 ? 4 : nBeyond;
            uint32_t nLastBeyond = nLength;
            for (uint32_t i = 0; i < nLength; ++i) {
                const bool bBeyond = round % 3 != 2 && Next(8) == 0;
                g_szSubject[i] = bBeyond ? kBeyond[nFrom + Next(nTo - nFrom)] : kAscii[Next(nAscii)];
                if (bBeyond) nLastBeyond = i;
            }
            g_szSubject[nLength] = 0;
            g_list.Clear();
            size_t nBuffer = nLength;
            for (uint32_t i = 0; i < nLength; ++i) g_szBuffer[i] = g_szSubject[i];
            for (uint32_t e = 1 + Next(round % 10 == 0 ? 12 : 8); e > 0; --e) {
                LogFilterEntry entry = {};
                entry.bInclude = Next(2) != 0;
                const uint32_t nKind = Next(6);
                uint32_t nText = nKind == 0 ? 1 : nKind == 1 ? nLength + 1 : 1 + Next(nKind == 2 ? 40 : 8);
                if (nText > 127) nText = 127;
                // A piece of the subject near a block edge, or the whole of it and more.
                uint32_t nAt = nText <= nLength ? (Next(nLength / 16 + 1) * 16 + Next(5)) % (nLength - nText + 1) : 0;
                // Sometimes starting or ending at a character beyond ASCII.
                if (nLastBeyond < nLength && nText <= nLength && Next(3) == 0) {
                    const uint32_t nEnd = nLastBeyond + 1 >= nText ? nLastBeyond + 1 - nText : nLastBeyond;
                    nAt = Next(2) && nLastBeyond + nText <= nLength ? nLastBeyond : nEnd;
                }
                for (uint32_t i = 0; i < nText; ++i)
                    entry.szText[i] = nAt + i < nLength ? g_szSubject[nAt + i] : kAscii[i % nAscii];
                for (uint32_t i = 0; entry.szText[i]; ++i)
                    if (Next(2)) entry.szText[i] = OtherCase(entry.szText[i]);
                g_list.Append(entry);
                for (uint32_t i = 0; entry.szText[i]; ++i) g_szBuffer[nBuffer++] = entry.szText[i];
            }
            g_szBuffer[nBuffer] = 0;
            const bool bExpected = Expected(nLength);
            if (TestFilterList(g_list, g_szSubject) != bExpected ||
                TestFilterList(g_list, g_szBuffer, nLength, nBuffer) != bExpected) {
                printf("FAIL: length %u, round %d\n", nLength, round);
                ++nWrong;
            }
        }
    }
    HOST_CHECK(nWrong == 0);
}

}  // namespace

int main() {
    // In the "C" locale the runtime folds only ASCII; a locale of a Western code page folds
    // letters beyond it as well (before the first list builds the fold table).
    const int kLcAll = 0;
    HOST_CHECK(setlocale(kLcAll, "English_United States.1252") != nullptr);
    HOST_CHECK(towlower(0xC9) == 0xE9);
    ScanAgreesWithTheRuntime();
    printf("%s\n", host_check::Failures() ? "filter scan: FAILED" : "filter scan: passed");
    return host_check::Failures() != 0;
}
