// Exact integer arithmetic only. With |value| = m * 2^e and p chosen so that
// F = floor(|value| * 10^p) has 18 or 19 digits, F's first 17 digits and the next one give
// the rounded result. For 10^-10 <= |value| < 10^18 F is one 64 x 64-bit product shifted;
// elsewhere a small big integer does the same work.
#include "decimal_digits.h"

#include <stdint.h>

#include "digit_pairs.h"

namespace kez {
namespace {

struct Product {
    uint64_t uHigh;
    uint64_t uLow;
};

Product Multiply(uint64_t a, uint64_t b) {
#if defined(__SIZEOF_INT128__)
    unsigned __int128 p = (unsigned __int128)a * b;
    return {(uint64_t)(p >> 64), (uint64_t)p};
#else
    uint64_t a0 = (uint32_t)a, a1 = a >> 32, b0 = (uint32_t)b, b1 = b >> 32;
    uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    uint64_t uMid = (p00 >> 32) + (uint32_t)p01 + (uint32_t)p10;
    return {p11 + (p01 >> 32) + (p10 >> 32) + (uMid >> 32), (uMid << 32) | (uint32_t)p00};
#endif
}

// 5^27 is the largest power of five below 2^63.
const int kMaxSmallPower = 27;

constexpr uint64_t PowerOfFive(int n) { return n == 0 ? 1 : 5 * PowerOfFive(n - 1); }

const uint64_t kPowersOfFive[kMaxSmallPower + 1] = {
    PowerOfFive(0),  PowerOfFive(1),  PowerOfFive(2),  PowerOfFive(3),  PowerOfFive(4),  PowerOfFive(5),
    PowerOfFive(6),  PowerOfFive(7),  PowerOfFive(8),  PowerOfFive(9),  PowerOfFive(10), PowerOfFive(11),
    PowerOfFive(12), PowerOfFive(13), PowerOfFive(14), PowerOfFive(15), PowerOfFive(16), PowerOfFive(17),
    PowerOfFive(18), PowerOfFive(19), PowerOfFive(20), PowerOfFive(21), PowerOfFive(22), PowerOfFive(23),
    PowerOfFive(24), PowerOfFive(25), PowerOfFive(26), PowerOfFive(27),
};

// Unsigned, little-endian 32-bit limbs; room for m * 5^341 (845 bits) and m * 2^971 (1024).
struct BigInteger {
    uint32_t limb[34];
    int nLimbs;

    explicit BigInteger(uint64_t u) : nLimbs(0) {
        for (; u; u >>= 32) limb[nLimbs++] = (uint32_t)u;
    }
    uint32_t Limb(int i) const { return i < nLimbs ? limb[i] : 0; }

    void Multiply(uint32_t uFactor) {
        uint64_t uCarry = 0;
        for (int i = 0; i < nLimbs; ++i) {
            uint64_t u = (uint64_t)limb[i] * uFactor + uCarry;
            limb[i] = (uint32_t)u;
            uCarry = u >> 32;
        }
        if (uCarry) limb[nLimbs++] = (uint32_t)uCarry;
    }
    void ShiftLeft(int nBits) {
        int nWhole = nBits / 32, nPart = nBits % 32;
        int nNew = nLimbs + nWhole + 1;
        // Downwards, so that every source limb is read before it is overwritten.
        for (int i = nNew - 1; i >= 0; --i) {
            int j = i - nWhole;
            uint32_t uHigh = j >= 0 ? Limb(j) : 0;
            uint32_t uLow = j >= 1 ? Limb(j - 1) : 0;
            limb[i] = nPart ? uHigh << nPart | uLow >> (32 - nPart) : uHigh;
        }
        nLimbs = nNew;
        while (nLimbs && !limb[nLimbs - 1]) --nLimbs;
    }
    void Divide(uint32_t uDivisor) {
        uint64_t uRest = 0;
        for (int i = nLimbs - 1; i >= 0; --i) {
            uint64_t u = uRest << 32 | limb[i];
            limb[i] = (uint32_t)(u / uDivisor);
            uRest = u % uDivisor;
        }
        while (nLimbs && !limb[nLimbs - 1]) --nLimbs;
    }
    // The 64 bits from bit nFrom up.
    uint64_t Bits(int nFrom) const {
        int i = nFrom / 32, nPart = nFrom % 32;
        uint64_t uLow = (uint64_t)Limb(i + 1) << 32 | Limb(i);
        uint64_t uHigh = Limb(i + 2);
        return nPart ? uLow >> nPart | uHigh << (64 - nPart) : uLow;
    }
};

// floor(m * 2^nExp2 * 10^nPower), known to be below 2^64.
uint64_t ScaledFloor(uint64_t m, int nExp2, int nPower) {
    if (nPower >= 0) {
        int nShift = nExp2 + nPower;  // 10^p = 5^p * 2^p
        if (nPower <= kMaxSmallPower) {
            Product p = Multiply(m, kPowersOfFive[nPower]);
            if (nShift >= 0) return p.uLow << nShift;
            int nRight = -nShift;
            if (nRight >= 64) return p.uHigh >> (nRight - 64);
            return p.uLow >> nRight | p.uHigh << (64 - nRight);
        }
        BigInteger b(m);
        for (; nPower >= 13; nPower -= 13) b.Multiply((uint32_t)PowerOfFive(13));
        if (nPower) b.Multiply((uint32_t)kPowersOfFive[nPower]);
        if (nShift >= 0) {
            b.ShiftLeft(nShift);
            return b.Bits(0);
        }
        return b.Bits(-nShift);
    }
    // Large values are integers: divide them down by powers of ten.
    BigInteger b(m);
    b.ShiftLeft(nExp2);
    int nDown = -nPower;
    for (; nDown >= 9; nDown -= 9) b.Divide(1000000000u);
    if (nDown) b.Divide((uint32_t)PowerOfFive(nDown) << nDown);
    return b.Bits(0);
}

// floor(n * log10(2)) for |n| < 2500.
int FloorLog10OfPowerOfTwo(int n) { return (int)(((int64_t)n * 78913) >> 18); }

}  // namespace

int DecimalDigits(double value, char digits[kDecimalDigits]) {
    uint64_t uBits;
    __builtin_memcpy(&uBits, &value, sizeof uBits);
    int nBiased = (int)(uBits >> 52 & 0x7FF);
    uint64_t m = uBits & ((1ull << 52) - 1);
    int nExp2;
    if (nBiased) {
        m |= 1ull << 52;
        nExp2 = nBiased - 1075;
    } else {
        nExp2 = -1074;
    }
    int nBits = 64 - __builtin_clzll(m);
    // |value| lies in [10^k, 10^(k+2)), so F below has 18 or 19 digits.
    int k = FloorLog10OfPowerOfTwo(nExp2 + nBits - 1);
    uint64_t f = ScaledFloor(m, nExp2, 17 - k);
    const uint64_t kTen17 = 100000000000000000ull;
    int nPoint = k + 1;
    if (f >= 10 * kTen17) {
        f /= 10;
        ++nPoint;
    }
    uint64_t n = f / 10;
    if (f % 10 >= 5 && ++n == kTen17) {
        n = kTen17 / 10;
        ++nPoint;
    }
    // Nine and eight digits in 32-bit halves, two at a time: 64-bit division costs more.
    uint32_t uHigh = (uint32_t)(n / 100000000), uLow = (uint32_t)(n % 100000000);
    for (int i = kDecimalDigits - 2; i >= 9; i -= 2) {
        uint32_t r = uLow % 100 * 2;
        uLow /= 100;
        digits[i] = kDigitPairs[r];
        digits[i + 1] = kDigitPairs[r + 1];
    }
    for (int i = 7; i >= 1; i -= 2) {
        uint32_t r = uHigh % 100 * 2;
        uHigh /= 100;
        digits[i] = kDigitPairs[r];
        digits[i + 1] = kDigitPairs[r + 1];
    }
    digits[0] = (char)('0' + uHigh);
    return nPoint;
}

}  // namespace kez
