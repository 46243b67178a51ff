// Paths in Windows form ("\usr\lib\x.so") turned into POSIX paths ("/usr/lib/x.so") for the
// Linux stand-ins, and back. Linux only.
#ifndef KEZTRACE2_PLATFORM_POSIX_PATH_H
#define KEZTRACE2_PLATFORM_POSIX_PATH_H

#include <stddef.h>

// A POSIX path need not be UTF-8: each byte that is not part of well-formed UTF-8, and each
// backslash (no separator in a POSIX name), is carried in the wide form as U+DC00 + byte and
// turns back into that byte, so that a path goes through both ways byte for byte.

// Encodes pszPath as UTF-8 with every backslash turned into a slash and every U+DC00 + byte
// back into its byte. False (and an empty output) when it does not fit nSize bytes with its
// terminator or holds another surrogate or a value past U+10FFFF.
bool PosixPathFromWide(const wchar_t* pszPath, char* pszOut, size_t nSize);
// The same for a narrow path, copied as it is but for the separators.
bool PosixPathFromNarrow(const char* pszPath, char* pszOut, size_t nSize);
// Decodes a POSIX path into wide characters with every slash turned into a backslash.
// Returns the characters written without the terminator; when it does not fit, writes
// nSize - 1 characters and a terminator and returns nSize (the Windows "cut" result).
size_t WidePathFromPosix(const char* pszPath, wchar_t* pszOut, size_t nSize);

#endif
