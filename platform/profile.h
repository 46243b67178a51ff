// Reading INI ("profile") files, with the Windows profile functions' results.
#ifndef KEZTRACE2_PLATFORM_PROFILE_H
#define KEZTRACE2_PLATFORM_PROFILE_H

#include "os_types.h"

// The key's integer value, or nDefault when the file, section or key is missing.
unsigned int OsGetPrivateProfileInt(const wchar_t* pszSection, const wchar_t* pszKey, int nDefault,
                                    const wchar_t* pszPath);
// The key's value (or pszDefault) cut to nSize - 1 characters and terminated; returns the
// characters copied, without the terminator.
OsDword OsGetPrivateProfileString(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszDefault,
                                  wchar_t* pszOut, OsDword nSize, const wchar_t* pszPath);

#endif
