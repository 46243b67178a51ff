#include "filter_keys.h"

#if defined(__i386__) || defined(__x86_64__)
#define KEZ_KEYS_SSE2 1
// Every machine the library runs on has SSE2, also where the compiler's default for 32-bit
// code does not assume it. The compilers' vector types and builtins stand in for the
// intrinsics header, which the build without a C runtime cannot include.
#define KEZ_SSE2_FUNCTION __attribute__((target("sse2")))
typedef unsigned char V16u8 __attribute__((vector_size(16)));
typedef char V16i8 __attribute__((vector_size(16)));
typedef short V8i16 __attribute__((vector_size(16)));
typedef unsigned short V8u16 __attribute__((vector_size(16)));
typedef int V4i32 __attribute__((vector_size(16)));
typedef unsigned int V4u32 __attribute__((vector_size(16)));
typedef unsigned int V4u32Unaligned __attribute__((vector_size(16), aligned(1)));
typedef unsigned short V8u16Unaligned __attribute__((vector_size(16), aligned(1)));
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

KEZ_SSE2_FUNCTION inline uint32_t BitsOf(V16i8 mask) { return (uint32_t)__builtin_ia32_pmovmskb128(mask); }

// The keys of the sixteen characters at psz into *pKeys; false when one of the first nValid
// is beyond ASCII. The characters after those (read, but outside the subject) do not matter.
KEZ_SSE2_FUNCTION inline bool AsciiBlockKeys(const wchar_t* psz, uint32_t nValid, V16u8* pKeys) {
#if __WCHAR_MAX__ > 0xFFFF
    const V4u32Unaligned* p = (const V4u32Unaligned*)psz;
    const V4u32 v0 = p[0], v1 = p[1], v2 = p[2], v3 = p[3];
    const V4u32 limit = {127, 127, 127, 127};
    const V8i16 w01 = __builtin_ia32_packssdw128((V4i32)(v0 > limit), (V4i32)(v1 > limit));
    const V8i16 w23 = __builtin_ia32_packssdw128((V4i32)(v2 > limit), (V4i32)(v3 > limit));
    const uint32_t uWide = BitsOf(__builtin_ia32_packsswb128(w01, w23));
    // Where all are below 128 neither step saturates.
    const V16u8 bytes = (V16u8)__builtin_ia32_packuswb128(__builtin_ia32_packssdw128((V4i32)v0, (V4i32)v1),
                                                          __builtin_ia32_packssdw128((V4i32)v2, (V4i32)v3));
#else
    const V8u16Unaligned* p = (const V8u16Unaligned*)psz;
    const V8u16 v0 = p[0], v1 = p[1];
    const V8u16 limit = {127, 127, 127, 127, 127, 127, 127, 127};
    const uint32_t uWide = BitsOf(__builtin_ia32_packsswb128((V8i16)(v0 > limit), (V8i16)(v1 > limit)));
    const V16u8 bytes = (V16u8)__builtin_ia32_packuswb128((V8i16)v0, (V8i16)v1);
#endif
    if (nValid < 16 ? (uWide & ((1u << nValid) - 1)) != 0 : uWide != 0) return false;
    // 'A'..'Z' to 'a'..'z', the rest as they are: what the table holds when it folds plainly.
    const V16u8 fromA = bytes - (unsigned char)'A';
    const V16u8 upper = (V16u8)(fromA <= (unsigned char)25);
    *pKeys = bytes + (upper & (unsigned char)0x20);
    return true;
}

// The keys of the first nValid of the sixteen characters at psz (0 for the others), one at
// a time through the table.
KEZ_SSE2_FUNCTION inline V16u8 TableKeys(const wchar_t* psz, uint32_t nValid) {
    // Built in registers: a vector load of keys just stored one by one would wait for them.
    V8u16 pairs;
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t lo = 2 * i < nValid ? FoldKey(psz[2 * i]) : 0;
        const uint32_t hi = 2 * i + 1 < nValid ? FoldKey(psz[2 * i + 1]) : 0;
        pairs[i] = (unsigned short)(lo | hi << 8);
    }
    return (V16u8)pairs;
}

KEZ_SSE2_FUNCTION inline V16u8 BlockKeys(const wchar_t* psz, uint32_t nValid, bool bPlain) {
    V16u8 keys;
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
    V16u8 aFirst[kKeyTexts], aLast[kKeyTexts];
    for (uint32_t t = 0; t < nTexts; ++t) {
        aFirst[t] = (V16u8){} + pFirst[t];
        aLast[t] = (V16u8){} + pLast[t];
    }
    const bool bPlain = AsciiFoldsPlainly();
    size_t b = 0;
    for (; 16 * b < n && 16 * b + 16 <= nReadable; ++b) {
        const size_t nValid = n - 16 * b;
        const V16u8 keys = BlockKeys(psz + 16 * b, nValid < 16 ? (uint32_t)nValid : 16, bPlain);
        for (uint32_t t = 0; t < nTexts; ++t) {
            masks.aFirst[t][b] = (uint16_t)BitsOf((V16i8)(keys == aFirst[t]));
            masks.aLast[t][b] = (uint16_t)BitsOf((V16i8)(keys == aLast[t]));
        }
    }
    if (16 * b < n) {
        // The rest, with no room to read a block beyond it: the block that ends with the
        // last character, its bits moved down to where they belong (n >= 16 here).
        const uint32_t nDrop = (uint32_t)(16 * b + 16 - n);
        const V16u8 keys = BlockKeys(psz + n - 16, 16, bPlain);
        for (uint32_t t = 0; t < nTexts; ++t) {
            masks.aFirst[t][b] = (uint16_t)(BitsOf((V16i8)(keys == aFirst[t])) >> nDrop);
            masks.aLast[t][b] = (uint16_t)(BitsOf((V16i8)(keys == aLast[t])) >> nDrop);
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
