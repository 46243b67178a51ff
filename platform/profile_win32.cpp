// INI files through the Windows profile functions.
#include "os_wrappers.h"
#include "profile.h"
#include "win32_api.h"

unsigned int OsGetPrivateProfileInt(const wchar_t* pszSection, const wchar_t* pszKey, int nDefault,
                                    const wchar_t* pszPath) {
    return GetPrivateProfileIntW(pszSection, pszKey, nDefault, pszPath);
}

OsDword OsGetPrivateProfileString(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszDefault,
                                  wchar_t* pszOut, OsDword nSize, const wchar_t* pszPath) {
    return GetPrivateProfileStringW(pszSection, pszKey, pszDefault, pszOut, nSize, pszPath);
}

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r') || c == 0x1A; }

}  // namespace

// One call lists the whole section; the buffer grows until the listing fits. The system
// reports a listing that did not fit as nSize - 2.
void OsReadProfileSection(const wchar_t* pszSection, const wchar_t* pszPath, kez::ProfileSection& section) {
    section.Clear();
    if (!pszSection || !pszPath || !pszPath[0]) return;
    // The string functions find " Log " as "Log"; the section listing takes the name as given.
    wchar_t szTrimmed[256];
    while (IsBlank(*pszSection)) ++pszSection;
    size_t nName = 0;
    while (pszSection[nName]) ++nName;
    while (nName && IsBlank(pszSection[nName - 1])) --nName;
    if (nName < sizeof(szTrimmed) / sizeof(szTrimmed[0])) {
        for (size_t i = 0; i < nName; ++i) szTrimmed[i] = pszSection[i];
        szTrimmed[nName] = 0;
        pszSection = szTrimmed;
    }
    const size_t kLargest = (size_t)1 << 28;  // characters: beyond what a 32-bit process can hold twice
    for (size_t nChars = (size_t)1 << 15; nChars <= kLargest; nChars *= 4) {
        wchar_t* pszListing = (wchar_t*)OsHeapAllocate(nChars * sizeof(wchar_t));
        if (!pszListing) return;
        WIN32_DWORD n = GetPrivateProfileSectionW(pszSection, pszListing, (WIN32_DWORD)nChars, pszPath);
        if (n + 2 < nChars) {
            // n characters before the final terminator; an empty listing has just that one.
            pszListing[n] = 0;
            section.Take(pszListing, (size_t)n + 1);
            return;
        }
        OsHeapFree(pszListing);
    }
}
