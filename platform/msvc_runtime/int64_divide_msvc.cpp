// 64-bit integer division for 32-bit code, which the compiler calls by fixed names in place
// of a division instruction. The Microsoft convention: both operands on the stack, the callee
// removes them (__stdcall), the result in EDX:EAX, no name decoration.
#include <stdint.h>

namespace {

// Unsigned quotient and remainder.
uint64_t DivideUnsigned(uint64_t n, uint64_t d, uint64_t* pRemainder) {
    uint32_t d32 = (uint32_t)d;
    if (d == d32) {
        // Two 32-bit steps: the high word first, then its remainder with the low word. A
        // divisor of 0 raises the processor's divide error, as a plain division would.
        uint32_t nHigh = (uint32_t)(n >> 32), nLow = (uint32_t)n, qHigh, qLow, r;
        __asm__("divl %[d]" : "=a"(qHigh), "=d"(r) : "a"(nHigh), "d"(0u), [d] "r"(d32));
        __asm__("divl %[d]" : "=a"(qLow), "=d"(r) : "a"(nLow), "d"(r), [d] "r"(d32));
        *pRemainder = r;
        return ((uint64_t)qHigh << 32) | qLow;
    }
    if (d >> 63) {  // quotient 0 or 1; the loop below would shift the remainder out
        uint64_t q = n >= d ? 1 : 0;
        *pRemainder = n - (q ? d : 0);
        return q;
    }
    uint64_t q = 0, r = 0;
    for (int i = 63; i >= 0; --i) {
        r = (r << 1) | ((n >> i) & 1);
        if (r >= d) {
            r -= d;
            q |= (uint64_t)1 << i;
        }
    }
    *pRemainder = r;
    return q;
}

uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - (uint64_t)v : (uint64_t)v; }

}  // namespace

extern "C" uint64_t __stdcall KezUnsignedDivide64(uint64_t n, uint64_t d) __asm__("__aulldiv");
extern "C" uint64_t __stdcall KezUnsignedRemainder64(uint64_t n, uint64_t d) __asm__("__aullrem");
extern "C" int64_t __stdcall KezSignedDivide64(int64_t n, int64_t d) __asm__("__alldiv");
extern "C" int64_t __stdcall KezSignedRemainder64(int64_t n, int64_t d) __asm__("__allrem");

uint64_t __stdcall KezUnsignedDivide64(uint64_t n, uint64_t d) {
    uint64_t r;
    return DivideUnsigned(n, d, &r);
}

uint64_t __stdcall KezUnsignedRemainder64(uint64_t n, uint64_t d) {
    uint64_t r;
    DivideUnsigned(n, d, &r);
    return r;
}

// Truncating division: the quotient is negative when the signs differ, the remainder takes
// the sign of the dividend.
int64_t __stdcall KezSignedDivide64(int64_t n, int64_t d) {
    uint64_t r;
    uint64_t q = DivideUnsigned(Magnitude(n), Magnitude(d), &r);
    return (int64_t)((n < 0) != (d < 0) ? 0 - q : q);
}

int64_t __stdcall KezSignedRemainder64(int64_t n, int64_t d) {
    uint64_t r;
    DivideUnsigned(Magnitude(n), Magnitude(d), &r);
    return (int64_t)(n < 0 ? 0 - r : r);
}
