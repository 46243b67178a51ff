// Reading INI ("profile") files, with the Windows profile functions' results.
#ifndef KEZTRACE2_PLATFORM_PROFILE_H
#define KEZTRACE2_PLATFORM_PROFILE_H

#include "os_types.h"
#include "profile_section.h"

// The key's integer value, or nDefault when the file, section or key is missing.
unsigned int OsGetPrivateProfileInt(const wchar_t* pszSection, const wchar_t* pszKey, int nDefault,
                                    const wchar_t* pszPath);
// The key's value (or pszDefault) cut to nSize - 1 characters and terminated; returns the
// characters copied, without the terminator.
OsDword OsGetPrivateProfileString(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszDefault,
                                  wchar_t* pszOut, OsDword nSize, const wchar_t* pszPath);

// Section pszSection of the file, read once into `section` (which drops what it held). A
// missing or unreadable file, one that is not a regular file, a null or empty path, or no
// memory for the copy: an empty section, so that every lookup gives its default. On Linux a
// value of more than 32,768 characters keeps its first 32,768 and its last, which gives
// every lookup into a buffer of up to 32,768 characters what the whole value gives, and a
// line whose name is longer than that is left out.
void OsReadProfileSection(const wchar_t* pszSection, const wchar_t* pszPath, kez::ProfileSection& section);

#endif
