// Turning fuzzer bytes into the wide text the harnesses feed on: two bytes, little-endian,
// per character, so that the same input means the same text where wchar_t has 16 or 32 bits.
#ifndef KEZTRACE2_TESTS_FUZZ_FUZZ_INPUT_H
#define KEZTRACE2_TESTS_FUZZ_FUZZ_INPUT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

inline std::wstring WideFromBytes(const uint8_t* p, size_t n) {
    std::wstring s;
    for (size_t i = 0; i + 1 < n; i += 2) s += (wchar_t)(p[i] | (p[i + 1] << 8));
    return s;
}

#endif
