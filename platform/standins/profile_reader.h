// Reading one value from the text of an INI ("profile") file held in memory, with the
// results of the Windows profile functions, for platforms that do not have them.
//
// The text is UTF-8 (a UTF-8 byte-order mark is skipped), or UTF-16 when it starts with a
// UTF-16 byte-order mark. Lines end at "\n" or "\r" and at a NUL character. Blanks (space,
// tab, the other ASCII white space and Ctrl-Z) around section names, keys and values are
// trimmed; names compare without regard to ASCII letter case. A line whose first non-blank
// character is "[" and that holds a "]" is a section header (the name runs to the last "]");
// a "[" line without "]" is ignored. Other lines are keys, with a value after the first "="
// or with no value at all; a ";" comment line is such a key too (named ";..."), which is how
// the Windows functions read it, and never matches a real key. Lines before the first header
// belong to a section with the empty name. Only the first section of a name is searched, and
// in it the first key of the name decides: a key without "=" gives the default. A value (or
// the default) in matching double or single quotes loses them.
#ifndef KEZTRACE2_PLATFORM_STANDINS_PROFILE_READER_H
#define KEZTRACE2_PLATFORM_STANDINS_PROFILE_READER_H

#include <stddef.h>
#include <stdint.h>

#include "platform/profile_section.h"  // ProfileParseInt

namespace kez {

// As GetPrivateProfileStringW for one key: copies the value, or else pszDefault (null: the
// empty text) without its trailing spaces, cut to nSize - 1 characters and terminated;
// returns the characters copied without the terminator. Writes nothing when nSize is 0.
// A null section or key finds nothing. pData may be null for a missing file.
uint32_t ProfileReadString(const void* pData, size_t nBytes, const wchar_t* pszSection, const wchar_t* pszKey,
                           const wchar_t* pszDefault, wchar_t* pszOut, uint32_t nSize);

// As GetPrivateProfileIntW: the value read as by ProfileReadString into 30 characters;
// nDefault when that is empty. The number: leading characters up to the blank skipped, one
// optional sign, "0x", "0o" or "0b" for base 16, 8 or 2, then digits up to the first that
// does not belong, accumulated modulo 2^32 and negated for "-".
// As GetPrivateProfileSectionW, never cut: the key lines of the first section of the name,
// in order, each as "name=value" (or "name" for a key without "=") with the name and value
// trimmed and the value's quotes kept, each terminated, then one more terminator. Comment
// lines (";") are left out. Writes at most nSize characters; returns the characters the
// whole listing takes, all terminators included (so a first call with no buffer sizes it).
// The listing never takes more than nBytes + 2 characters.
size_t ProfileReadSection(const void* pData, size_t nBytes, const wchar_t* pszSection, wchar_t* pszOut, size_t nSize);

// As ProfileReadSection, in the units a ProfileSection takes (packed bytes on Linux, where
// nSize and the result count bytes: at most 3 * nBytes + 2), and keeping no more of a line
// than a lookup with a buffer of up to nKeep characters can see: a value of more than
// nKeep + 1 characters keeps its first nKeep and its last (so that its quotes go as for the
// whole value), and a line whose name has more than nKeep characters is left out.
size_t ProfileReadSectionKept(const void* pData, size_t nBytes, const wchar_t* pszSection, size_t nKeep,
                              ProfileUnit* pszOut, size_t nSize);

unsigned int ProfileReadInt(const void* pData, size_t nBytes, const wchar_t* pszSection, const wchar_t* pszKey,
                            int nDefault);

}  // namespace kez

#endif
