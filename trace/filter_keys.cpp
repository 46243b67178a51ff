#include "filter_keys.h"

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#include <emmintrin.h>
#define KEZ_KEYS_SSE2 1
// Every machine the library runs on has SSE2, also where the compiler's default for 32-bit
// code does not assume it.
#define KEZ_SSE2_FUNCTION __attribute__((target("sse2")))
#endif

namespace {

// Without vectors, or for a run shorter than a block with no room beyond it.
void FindKeysOneByOne(const wchar_t* psz, size_t n, const uint8_t* pFirst, const uint8_t* pLast, uint32_t nTexts,
                      KeyMasks& masks) {
    const size_t nBlocks = (n + 15) / 16;
    for (uint32_t t = 0; t < nTexts; ++t) {
        for (size_t b = 0; b <= nBlocks; ++b) {
            if (b < nBlocks) masks.aFirst[t][b] = 0;
            masks.aLast[t][b] = 0;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const uint8_t k = FoldKey(psz[i]);
        const uint16_t uBit = (uint16_t)(1u << (i % 16));
        for (uint32_t t = 0; t < nTexts; ++t) {
            if (k == pFirst[t]) masks.aFirst[t][i / 16] |= uBit;
            if (k == pLast[t]) masks.aLast[t][i / 16] |= uBit;
        }
    }
}

}  // namespace

#if KEZ_KEYS_SSE2

namespace {

// The keys of the sixteen characters at psz into *pKeys; false when one of the first nValid
// is beyond ASCII. The characters after those (read, but outside the subject) do not matter.
KEZ_SSE2_FUNCTION inline bool AsciiBlockKeys(const wchar_t* psz, uint32_t nValid, __m128i* pKeys) {
    const __m128i* p = (const __m128i*)psz;
#if __WCHAR_MAX__ > 0xFFFF
    const __m128i v0 = _mm_loadu_si128(p), v1 = _mm_loadu_si128(p + 1);
    const __m128i v2 = _mm_loadu_si128(p + 2), v3 = _mm_loadu_si128(p + 3);
    // Above 127 as unsigned numbers: flipped signs, then a signed comparison.
    const __m128i sign = _mm_set1_epi32((int)0x80000000u), limit = _mm_set1_epi32((int)0x8000007Fu);
    const __m128i w0 = _mm_cmpgt_epi32(_mm_xor_si128(v0, sign), limit);
    const __m128i w1 = _mm_cmpgt_epi32(_mm_xor_si128(v1, sign), limit);
    const __m128i w2 = _mm_cmpgt_epi32(_mm_xor_si128(v2, sign), limit);
    const __m128i w3 = _mm_cmpgt_epi32(_mm_xor_si128(v3, sign), limit);
    const uint32_t uWide =
        (uint32_t)_mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(w0, w1), _mm_packs_epi32(w2, w3)));
    // Where all are below 128 neither step saturates.
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v0, v1), _mm_packs_epi32(v2, v3));
#else
    const __m128i v0 = _mm_loadu_si128(p), v1 = _mm_loadu_si128(p + 1);
    const __m128i high = _mm_set1_epi16((short)0xFF80), zero = _mm_setzero_si128();
    const __m128i narrow =
        _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(v0, high), zero), _mm_cmpeq_epi16(_mm_and_si128(v1, high), zero));
    const uint32_t uWide = ~(uint32_t)_mm_movemask_epi8(narrow) & 0xFFFFu;
    const __m128i bytes = _mm_packus_epi16(v0, v1);
#endif
    if (nValid < 16 ? (uWide & ((1u << nValid) - 1)) != 0 : uWide != 0) return false;
    // 'A'..'Z' to 'a'..'z', the rest as they are: what the table holds when it folds plainly.
    const __m128i fromA = _mm_sub_epi8(bytes, _mm_set1_epi8('A'));
    const __m128i upper = _mm_cmpeq_epi8(_mm_min_epu8(fromA, _mm_set1_epi8(25)), fromA);
    *pKeys = _mm_add_epi8(bytes, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
    return true;
}

// The keys of the first nValid of the sixteen characters at psz (0 for the others), one at
// a time through the table.
KEZ_SSE2_FUNCTION inline __m128i TableKeys(const wchar_t* psz, uint32_t nValid) {
    // Built in registers: a vector load of keys just stored one by one would wait for them.
    uint32_t a[8];
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t lo = 2 * i < nValid ? FoldKey(psz[2 * i]) : 0;
        const uint32_t hi = 2 * i + 1 < nValid ? FoldKey(psz[2 * i + 1]) : 0;
        a[i] = lo | hi << 8;
    }
    return _mm_set_epi16((short)a[7], (short)a[6], (short)a[5], (short)a[4], (short)a[3], (short)a[2], (short)a[1],
                         (short)a[0]);
}

KEZ_SSE2_FUNCTION inline __m128i BlockKeys(const wchar_t* psz, uint32_t nValid, bool bPlain) {
    __m128i keys;
    if (bPlain && AsciiBlockKeys(psz, nValid, &keys)) return keys;
    return TableKeys(psz, nValid);
}

}  // namespace

KEZ_SSE2_FUNCTION void FindKeys(const wchar_t* psz, size_t n, size_t nReadable, const uint8_t* pFirst,
                                const uint8_t* pLast, uint32_t nTexts, KeyMasks& masks) {
    if (n < 16 && nReadable < 16) {
        FindKeysOneByOne(psz, n, pFirst, pLast, nTexts, masks);
        return;
    }
    __m128i aFirst[kKeyTexts], aLast[kKeyTexts];
    for (uint32_t t = 0; t < nTexts; ++t) {
        aFirst[t] = _mm_set1_epi8((char)pFirst[t]);
        aLast[t] = _mm_set1_epi8((char)pLast[t]);
    }
    const bool bPlain = AsciiFoldsPlainly();
    size_t b = 0;
    for (; 16 * b < n && 16 * b + 16 <= nReadable; ++b) {
        const size_t nValid = n - 16 * b;
        const __m128i keys = BlockKeys(psz + 16 * b, nValid < 16 ? (uint32_t)nValid : 16, bPlain);
        for (uint32_t t = 0; t < nTexts; ++t) {
            masks.aFirst[t][b] = (uint16_t)_mm_movemask_epi8(_mm_cmpeq_epi8(keys, aFirst[t]));
            masks.aLast[t][b] = (uint16_t)_mm_movemask_epi8(_mm_cmpeq_epi8(keys, aLast[t]));
        }
    }
    if (16 * b < n) {
        // The rest, with no room to read a block beyond it: the block that ends with the
        // last character, its bits moved down to where they belong (n >= 16 here).
        const uint32_t nDrop = (uint32_t)(16 * b + 16 - n);
        const __m128i keys = BlockKeys(psz + n - 16, 16, bPlain);
        for (uint32_t t = 0; t < nTexts; ++t) {
            masks.aFirst[t][b] = (uint16_t)((uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(keys, aFirst[t])) >> nDrop);
            masks.aLast[t][b] = (uint16_t)((uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(keys, aLast[t])) >> nDrop);
        }
        ++b;
    }
    for (uint32_t t = 0; t < nTexts; ++t) masks.aLast[t][b] = 0;
}

#else

void FindKeys(const wchar_t* psz, size_t n, size_t, const uint8_t* pFirst, const uint8_t* pLast, uint32_t nTexts,
              KeyMasks& masks) {
    FindKeysOneByOne(psz, n, pFirst, pLast, nTexts, masks);
}

#endif
