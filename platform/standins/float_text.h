// How the Windows runtime's printf spells a double for %e %E %f %g %G %a %A, as pieces that
// the wide formatter pads and writes. Runs of zeros are counts, so a long precision costs
// no memory.
#ifndef KEZTRACE2_PLATFORM_FLOAT_TEXT_H
#define KEZTRACE2_PLATFORM_FLOAT_TEXT_H

#include <stdint.h>

#include "decimal_digits.h"

namespace kez {

// Sign, prefix, integer digits and zeros, point, zeros, fraction digits and zeros, exponent.
struct FloatText {
    bool bNegative;
    char prefix[2];  // "0x" or "0X" of %a; zero padding goes after it
    int nPrefix;
    char digits[kDecimalDigits + 3];
    int nInteger;  // digits[0, nInteger)
    int64_t nIntegerZeros;
    bool bPoint;
    int64_t nLeadingZeros;
    int nFractionFrom;
    int nFraction;  // digits[nFractionFrom, nFractionFrom + nFraction)
    int64_t nTrailingZeros;
    char exponent[7];
    int nExponent;

    // Everything but the sign and the prefix.
    int64_t BodyLength() const {
        return nInteger + nIntegerZeros + (bPoint ? 1 : 0) + nLeadingZeros + nFraction + nTrailingZeros + nExponent;
    }
};

// cConversion is one of "eEfgGaA"; nPrecision < 0 is none.
void MakeFloatText(double value, wchar_t cConversion, int nPrecision, bool bAlternate, FloatText& text);

}  // namespace kez

#endif
