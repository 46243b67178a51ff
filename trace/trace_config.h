// The trace configuration file "KezTraceCfg.ini" beside the host executable, section "Log":
// "tracelevel" sets the threshold, "filter0".."filter99" the module filter list and
// "content0".."content99" the content filter list. A list value is a kind marker ("+" for
// include, anything else for exclude) followed by the entry text; a value shorter than two
// characters ends its list.
//
// Each reading function has a twin taking an explicit file path (Windows form), so that a
// tool can explain any file with exactly the rules the library applies to its own, and one
// taking the section read once (ReadCfgSection), so that many keys cost one read of the file.
#ifndef KEZTRACE2_TRACE_TRACE_CONFIG_H
#define KEZTRACE2_TRACE_TRACE_CONFIG_H

#include <stddef.h>
#include <stdint.h>

#include "platform/profile_section.h"
#include "filter_list.h"

const uint32_t kTraceCfgPathChars = 1024;
// What is read of a list value: the marker and at most 127 characters of entry text.
const uint32_t kFilterValueChars = 128;

// The configuration file's full path, built on first use and kept for the process's life:
// the executable's directory followed by "\KezTraceCfg.ini", or "\KezTraceCfg.ini" alone
// (root of the current drive) when the executable's path is unusable. An executable path
// cut by the buffer names no real directory: the path is then empty, no file at all.
const wchar_t* GetTraceCfgPath();

// Turns an executable path of nWritten characters in pszPath (kTraceCfgPathChars large) into
// the configuration file's path, in place, with the rules above; nWritten of
// kTraceCfgPathChars or more is a cut path.
void PlaceTraceCfgFileName(wchar_t* pszPath, uint32_t nWritten);

// Section "Log" of the file, read once (empty for a missing file or an empty path).
void ReadCfgSection(const wchar_t* pszPath, kez::ProfileSection& cfg);

// The key's integer value from section "Log", or nDefault (also for a null or empty key).
int ReadCfgInt(const wchar_t* pszKey, int nDefault);
int ReadCfgIntFromFile(const wchar_t* pszKey, int nDefault, const wchar_t* pszPath);
int ReadCfgIntFromSection(const wchar_t* pszKey, int nDefault, const kez::ProfileSection& cfg);

// Copies the key's value (or the default) into pszOut, cut to nSize - 1 characters. False
// for a null buffer or size 0, and when the file gave fewer than two characters; a null or
// empty key copies the default and gives true.
bool ReadCfgString(const wchar_t* pszKey, const wchar_t* pszDefault, wchar_t* pszOut, size_t nSize);
bool ReadCfgStringFromFile(const wchar_t* pszKey, const wchar_t* pszDefault, wchar_t* pszOut, size_t nSize,
                           const wchar_t* pszPath);
bool ReadCfgStringFromSection(const wchar_t* pszKey, const wchar_t* pszDefault, wchar_t* pszOut, size_t nSize,
                              const kez::ProfileSection& cfg);

// Appends the entries of pszPrefix0, pszPrefix1, ... up to pszPrefix99, stopping at the
// first missing or too short value.
void LoadFilterList(LogFilterList& list, const wchar_t* pszPrefix);
void LoadFilterListFromFile(LogFilterList& list, const wchar_t* pszPrefix, const wchar_t* pszPath);
void LoadFilterListFromSection(LogFilterList& list, const wchar_t* pszPrefix, const kez::ProfileSection& cfg);

// The threshold the file sets: "tracelevel", 0 when missing.
uint32_t ReadTraceLevelFromFile(const wchar_t* pszPath);
uint32_t ReadTraceLevelFromSection(const kez::ProfileSection& cfg);

// Rereads the file, once: reads the threshold and both lists first, then stores the
// threshold and publishes the lists as writer of the trace gate, and frees the old lists once
// no filter test can still use them.
void ReloadTraceConfig();

#endif
