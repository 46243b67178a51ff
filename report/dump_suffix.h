// The bracketed suffixes of the report dump. Each writes its text into pszBuffer (which must
// hold at least the formatter's limit) and returns pszBuffer; a null buffer gives null.
#ifndef KEZTRACE2_REPORT_DUMP_SUFFIX_H
#define KEZTRACE2_REPORT_DUMP_SUFFIX_H

#include "kez_api.h"

// "(b3,b2,b1,b0)": the four bytes of a percentage word, the most significant first.
// At most 19 characters with the terminator.
wchar_t* FormatDetailBytes(KEZULONG v, wchar_t* pszBuffer);
// "(a,b,c,d,e,f)": bits 0x20 down to 0x01 of the audio error bits, each as its weight.
// At most 29 characters with the terminator.
wchar_t* FormatAudioErrorBits(KEZULONG v, wchar_t* pszBuffer);
// "(a,b,c,d,e,f,g,h)": bits 0x80 down to 0x01 of the video error bits, each as its weight.
// At most 29 characters with the terminator.
wchar_t* FormatVideoErrorBits(KEZULONG v, wchar_t* pszBuffer);

#endif
