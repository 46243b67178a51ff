// The runtime works from a digit string: 17 significant digits, "0" for zero, and for
// infinities and NaNs the texts "1#INF", "1#IND", "1#QNAN" and "1#SNAN", which it rounds as
// if they were digits. Rounding to the precision is half up on that string.
#include "float_text.h"

namespace kez {
namespace {

struct Digits {
    char text[kDecimalDigits];
    int nText;
    int nPoint;  // digits before the decimal point
    bool bZero;
};

void SetText(Digits& d, const char* psz) {
    d.nText = 0;
    while (*psz) d.text[d.nText++] = *psz++;
    d.nPoint = 1;
}

void GetDigits(double value, uint64_t uBits, Digits& d) {
    uint64_t uFraction = uBits & ((1ull << 52) - 1);
    const uint64_t kQuiet = 1ull << 51;
    d.bZero = false;
    if ((uBits >> 52 & 0x7FF) == 0x7FF) {
        // The indefinite is the one NaN that invalid operations make: negative, no payload.
        bool bNegative = uBits >> 63;
        if (!uFraction)
            SetText(d, "1#INF");
        else if (uFraction == kQuiet && bNegative)
            SetText(d, "1#IND");
        else if (uFraction & kQuiet)
            SetText(d, "1#QNAN");
        else
            SetText(d, "1#SNAN");
    } else if (!(uBits << 1)) {
        SetText(d, "0");
        d.bZero = true;
    } else {
        d.nPoint = DecimalDigits(value, d.text);
        d.nText = kDecimalDigits;
    }
}

// Keeps nCount digits (digits past the string are zeros), rounding half up at the next one;
// a carry out of the first digit leaves "1" and moves the point. None for a negative count,
// and then nothing is rounded.
void Round(Digits& d, int64_t nCount) {
    if (nCount < 0) {
        d.nText = 0;
        return;
    }
    if (nCount >= d.nText) return;
    int n = (int)nCount;
    bool bUp = d.text[n] >= '5';
    d.nText = n;
    if (!bUp) return;
    int i = n - 1;
    while (i >= 0 && d.text[i] == '9') d.text[i--] = '0';
    if (i >= 0) {
        ++d.text[i];
        return;
    }
    d.text[0] = '1';
    d.nText = 1;
    ++d.nPoint;
}

int64_t Min(int64_t a, int64_t b) { return a < b ? a : b; }

void CopyDigits(const Digits& d, FloatText& t) {
    for (int i = 0; i < d.nText; ++i) t.digits[i] = d.text[i];
}

void LayOutFixed(const Digits& d, int64_t nDecimals, bool bAlternate, FloatText& t) {
    CopyDigits(d, t);
    if (d.nPoint > 0) {
        t.nInteger = d.nPoint < d.nText ? d.nPoint : d.nText;
        t.nIntegerZeros = d.nPoint - t.nInteger;
        t.nLeadingZeros = 0;
        t.nFractionFrom = t.nInteger;
        t.nFraction = (int)Min(d.nText - t.nInteger, nDecimals);
    } else {
        t.nInteger = 0;
        t.nIntegerZeros = 1;
        t.nLeadingZeros = Min(nDecimals, -(int64_t)d.nPoint);
        t.nFractionFrom = 0;
        t.nFraction = (int)Min(d.nText, nDecimals - t.nLeadingZeros);
    }
    t.nTrailingZeros = nDecimals - t.nLeadingZeros - t.nFraction;
    t.bPoint = nDecimals > 0 || bAlternate;
}

// The exponent's sign and at least nMinDigits digits after cLetter.
void SetExponent(int nExponent, char cLetter, int nMinDigits, FloatText& t) {
    t.exponent[0] = cLetter;
    t.exponent[1] = nExponent < 0 ? '-' : '+';
    unsigned u = nExponent < 0 ? 0u - (unsigned)nExponent : (unsigned)nExponent;
    char reversed[6];
    int n = 0;
    do {
        reversed[n++] = (char)('0' + u % 10);
        u /= 10;
    } while (u || n < nMinDigits);
    t.nExponent = 2;
    while (n) t.exponent[t.nExponent++] = reversed[--n];
}

// One digit, the point, nDecimals digits; the exponent is the caller's.
void LayOutMantissa(const Digits& d, int64_t nDecimals, bool bAlternate, FloatText& t) {
    CopyDigits(d, t);
    t.nInteger = 1;
    t.nIntegerZeros = 0;
    t.nLeadingZeros = 0;
    t.nFractionFrom = 1;
    t.nFraction = (int)Min(d.nText - 1, nDecimals);
    t.nTrailingZeros = nDecimals - t.nFraction;
    t.bPoint = nDecimals > 0 || bAlternate;
}

void LayOutExponential(const Digits& d, int64_t nDecimals, bool bAlternate, char cLetter, FloatText& t) {
    LayOutMantissa(d, nDecimals, bAlternate, t);
    SetExponent(d.bZero ? 0 : d.nPoint - 1, cLetter, 3, t);
}

int LastNonzero(const Digits& d) {
    int i = d.nText - 1;
    while (i >= 0 && d.text[i] == '0') --i;
    return i;
}

// %g: precision P counts significant digits; the exponent form is taken for exponents below
// -4 or from P up, and without '#' trailing zeros and a bare point go.
void LayOutGeneral(Digits& d, int nPrecision, bool bAlternate, char cLetter, FloatText& t) {
    int64_t nSignificant = nPrecision < 0 ? 6 : nPrecision == 0 ? 1 : nPrecision;
    Round(d, nSignificant);
    int nExponent = d.nPoint - 1;
    int nLast = LastNonzero(d);
    if (nExponent < -4 || nExponent >= nSignificant) {
        int64_t nDecimals = nSignificant - 1;
        if (!bAlternate) nDecimals = Min(nDecimals, nLast > 0 ? nLast : 0);
        LayOutExponential(d, nDecimals, bAlternate, cLetter, t);
    } else {
        int64_t nDecimals = nSignificant - d.nPoint;
        if (!bAlternate) {
            int64_t nUsed = nLast < 0 ? 0 : nLast + 1 - (int64_t)d.nPoint;
            nDecimals = Min(nDecimals, nUsed > 0 ? nUsed : 0);
        }
        LayOutFixed(d, nDecimals, bAlternate, t);
    }
}

// %a: the lead digit (1, or 0 for zero and subnormals), P hex digits (13 when none is given)
// rounded half up on the next one, a carry going into the lead digit; the binary exponent in
// decimal. Infinities and NaNs keep their texts, rounded like digits.
void LayOutHex(double value, uint64_t uBits, int nPrecision, bool bAlternate, bool bUpper, FloatText& t) {
    int64_t nDigits = nPrecision < 0 ? 13 : nPrecision;
    t.prefix[0] = '0';
    t.prefix[1] = bUpper ? 'X' : 'x';
    t.nPrefix = 2;
    char cLetter = bUpper ? 'P' : 'p';
    int nBiased = (int)(uBits >> 52 & 0x7FF);
    if (nBiased == 0x7FF) {
        Digits d;
        GetDigits(value, uBits, d);
        Round(d, nDigits + 1);
        LayOutMantissa(d, nDigits, bAlternate, t);
        SetExponent(0, cLetter, 1, t);
        return;
    }
    uint64_t uFraction = uBits & ((1ull << 52) - 1);
    unsigned uLead = nBiased ? 1 : 0;
    int nExponent = nBiased ? nBiased - 1023 : uFraction ? -1022 : 0;
    int nKept = nDigits < 13 ? (int)nDigits : 13;
    if (nKept < 13) {
        int nShift = 4 * (13 - nKept);
        bool bUp = (uFraction >> (nShift - 1)) & 1;
        uFraction >>= nShift;
        if (bUp && ++uFraction >> (4 * nKept)) {
            uFraction = 0;
            ++uLead;
        }
    }
    const char* pszHex = bUpper ? "0123456789ABCDEF" : "0123456789abcdef";
    t.digits[0] = pszHex[uLead];
    for (int i = nKept; i >= 1; --i) {
        t.digits[i] = pszHex[uFraction & 15];
        uFraction >>= 4;
    }
    t.nInteger = 1;
    t.nIntegerZeros = 0;
    t.bPoint = nDigits > 0 || bAlternate;
    t.nLeadingZeros = 0;
    t.nFractionFrom = 1;
    t.nFraction = nKept;
    t.nTrailingZeros = nDigits - nKept;
    SetExponent(nExponent, cLetter, 1, t);
}

}  // namespace

void MakeFloatText(double value, wchar_t cConversion, int nPrecision, bool bAlternate, FloatText& t) {
    uint64_t uBits;
    __builtin_memcpy(&uBits, &value, sizeof uBits);
    t.bNegative = uBits >> 63;
    t.nPrefix = 0;
    t.nExponent = 0;
    if (cConversion == L'a' || cConversion == L'A') {
        LayOutHex(value, uBits, nPrecision, bAlternate, cConversion == L'A', t);
        return;
    }
    Digits d;
    GetDigits(value, uBits, d);
    char cLetter = cConversion == L'E' || cConversion == L'G' ? 'E' : 'e';
    int64_t nDecimals = nPrecision < 0 ? 6 : nPrecision;
    switch (cConversion) {
    case L'f':
        Round(d, nDecimals + d.nPoint);
        LayOutFixed(d, nDecimals, bAlternate, t);
        break;
    case L'e':
    case L'E':
        Round(d, nDecimals + 1);
        LayOutExponential(d, nDecimals, bAlternate, cLetter, t);
        break;
    default: LayOutGeneral(d, nPrecision, bAlternate, cLetter, t); break;
    }
}

}  // namespace kez
