// Paths in Windows form ("\usr\lib\x.so") turned into POSIX paths ("/usr/lib/x.so") for the
// Linux stand-ins, and back. Linux only.
#ifndef KEZTRACE2_PLATFORM_POSIX_PATH_H
#define KEZTRACE2_PLATFORM_POSIX_PATH_H

#include <stddef.h>

// Encodes pszPath as UTF-8 with every backslash turned into a slash. False (and an empty
// output) when it does not fit nSize bytes with its terminator.
bool PosixPathFromWide(const wchar_t* pszPath, char* pszOut, size_t nSize);
// The same for a narrow path, copied as it is but for the separators.
bool PosixPathFromNarrow(const char* pszPath, char* pszOut, size_t nSize);
// Decodes a UTF-8 POSIX path into wide characters with every slash turned into a backslash.
// Returns the characters written without the terminator; when it does not fit, writes
// nSize - 1 characters and a terminator and returns nSize (the Windows "cut" result).
size_t WidePathFromPosix(const char* pszPath, wchar_t* pszOut, size_t nSize);

#endif
