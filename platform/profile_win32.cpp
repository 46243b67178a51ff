// INI files through the Windows profile functions.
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
