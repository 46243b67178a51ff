// Where the first and last characters of a few texts are in a run of folded characters,
// sixteen positions at a time.
#ifndef KEZTRACE2_TRACE_FILTER_KEYS_H
#define KEZTRACE2_TRACE_FILTER_KEYS_H

#include <stddef.h>
#include <stdint.h>

#include "case_fold_table.h"

// The byte a character is looked for by: the low byte of its fold. Characters that fold
// alike have the same key, so a position whose key differs from a text's first (or last)
// key cannot hold that text; equal keys prove nothing (the full comparison decides).
inline uint8_t FoldKey(wchar_t c) { return (uint8_t)FoldedChar(c); }

const uint32_t kKeyTexts = 8;       // texts looked for at once
const uint32_t kKeyRunChars = 384;  // characters of one run
const uint32_t kKeyRunBlocks = kKeyRunChars / 16;

struct KeyMasks {
    // Bit j of aFirst[t][b]: the key of character 16 * b + j is text t's first key; aLast
    // the same for its last key. aLast[t][blocks of the run] is 0, so that a text's last
    // keys can be read one block beyond the run.
    uint16_t aFirst[kKeyTexts][kKeyRunBlocks];
    uint16_t aLast[kKeyTexts][kKeyRunBlocks + 1];
};

// The masks of nTexts texts (first keys pFirst[t], last keys pLast[t]) over the n
// characters at psz, 1 <= n <= kKeyRunChars. psz[0 .. nReadable) may be read, nReadable >= n:
// room beyond n lets the last block be read whole. Bits beyond n are unspecified.
void FindKeys(const wchar_t* psz, size_t n, size_t nReadable, const uint8_t* pFirst, const uint8_t* pLast,
              uint32_t nTexts, KeyMasks& masks);

#endif
