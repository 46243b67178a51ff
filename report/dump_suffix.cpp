// The bracketed suffixes of the report dump.
#include "dump_suffix.h"

#include "../platform/crt.h"

wchar_t* FormatDetailBytes(KEZULONG v, wchar_t* pszBuffer) {
    if (!pszBuffer) return 0;
    KezSnwprintf(pszBuffer, 19, L"(%d,%d,%d,%d)", (unsigned)(v >> 24), (unsigned)((v >> 16) & 0xFF),
                 (unsigned)((v >> 8) & 0xFF), (unsigned)(v & 0xFF));
    return pszBuffer;
}

wchar_t* FormatAudioErrorBits(KEZULONG v, wchar_t* pszBuffer) {
    if (!pszBuffer) return 0;
    unsigned bits = (unsigned)(v & 0xFF);
    KezSnwprintf(pszBuffer, 29, L"(%d,%d,%d,%d,%d,%d)", bits & 0x20, bits & 0x10, bits & 0x08, bits & 0x04,
                 bits & 0x02, bits & 0x01);
    return pszBuffer;
}

wchar_t* FormatVideoErrorBits(KEZULONG v, wchar_t* pszBuffer) {
    if (!pszBuffer) return 0;
    unsigned bits = (unsigned)(v & 0xFF);
    KezSnwprintf(pszBuffer, 29, L"(%d,%d,%d,%d,%d,%d,%d,%d)", bits & 0x80, bits & 0x40, bits & 0x20, bits & 0x10,
                 bits & 0x08, bits & 0x04, bits & 0x02, bits & 0x01);
    return pszBuffer;
}
