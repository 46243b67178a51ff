// The decimal digits of a double as the Windows runtime's printf starts from: 17 significant
// digits, taken from the exact binary value and rounded half up (an exact tie rounds away
// from zero). Longer precisions are padded with zeros by the formatter.
#ifndef KEZTRACE2_PLATFORM_DECIMAL_DIGITS_H
#define KEZTRACE2_PLATFORM_DECIMAL_DIGITS_H

namespace kez {

const int kDecimalDigits = 17;

// For a finite, nonzero value: writes its 17 digits ('0' to '9', the first nonzero) and
// returns the decimal point's position, so that |value| ~ 0.d1d2...d17 x 10^position.
int DecimalDigits(double value, char digits[kDecimalDigits]);

}  // namespace kez

#endif
