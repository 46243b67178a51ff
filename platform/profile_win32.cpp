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

// The listing of a section is never longer than the file it comes from (in characters, with
// its terminators): a buffer of the file's size takes it in one call. The system reports a
// listing that did not fit as nSize - 2; then the buffer doubles (the file grew meanwhile).
size_t ListingRoom(const wchar_t* pszPath) {
    const size_t kSmallest = (size_t)1 << 15;
    Win32FileAttributeData data;
    if (!GetFileAttributesExW(pszPath, kWin32GetFileExInfoStandard, &data) || data.nFileSizeHigh ||
        data.nFileSizeLow >= ((size_t)1 << 28))
        return kSmallest;
    size_t n = (size_t)data.nFileSizeLow + 2;
    return n < kSmallest ? kSmallest : n;
}

}  // namespace

void OsReadProfileSection(const wchar_t* pszSection, const wchar_t* pszPath, kez::ProfileSection& section) {
    section.Clear();
    if (!pszSection || !pszPath || !pszPath[0]) return;
    // The string functions find " Log " as "Log"; the section listing takes the name as given.
    wchar_t szTrimmed[256];
    while (kez::ProfileIsBlank((uint32_t)*pszSection)) ++pszSection;
    size_t nName = 0;
    while (pszSection[nName]) ++nName;
    while (nName && kez::ProfileIsBlank((uint32_t)pszSection[nName - 1])) --nName;
    if (nName < sizeof(szTrimmed) / sizeof(szTrimmed[0])) {
        for (size_t i = 0; i < nName; ++i) szTrimmed[i] = pszSection[i];
        szTrimmed[nName] = 0;
        pszSection = szTrimmed;
    }
    const size_t kLargest = (size_t)1 << 29;  // characters: more than a 32-bit process can hold
    for (size_t nChars = ListingRoom(pszPath); nChars <= kLargest; nChars *= 2) {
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
