// The runtime's case folding of every UTF-16 code unit, as one table built once.
#ifndef KEZTRACE2_TRACE_CASE_FOLD_TABLE_H
#define KEZTRACE2_TRACE_CASE_FOLD_TABLE_H

#include <stdint.h>

#include "platform/crt.h"

// Builds the table on the first call (threads that call meanwhile wait for it); later calls
// return at once. Before any FoldedChar.
void EnsureCaseFoldTable();

extern uint16_t g_aCaseFold[65536];
// Set with the table: it folds 'A'..'Z' to 'a'..'z' and every other ASCII character to
// itself (not so in every locale).
extern bool g_bAsciiFoldsPlainly;

inline bool AsciiFoldsPlainly() { return g_bAsciiFoldsPlainly; }

// What KezWcsnicmp compares in place of c. Code points beyond the table (Linux, where
// wchar_t has 32 bits) ask the runtime.
inline wchar_t FoldedChar(wchar_t c) {
#if __WCHAR_MAX__ > 0xFFFF
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): a wide code unit, not a byte
    if ((uint32_t)c >= 65536u) return KezTowlower(c);
#endif
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): a wide code unit, not a byte
    return (wchar_t)g_aCaseFold[(uint32_t)c];
}

#endif
