// The bracketed suffixes of the report dump.
#include "dump_suffix.h"

#include "platform/crt.h"
#include "report_codes.h"

// Renders packed words as bracketed decimal lists for the dump, one number per byte or per error
// bit, and returns the caller's buffer so that a call can stand directly in an argument list.
wchar_t* FormatDetailBytes(KEZULONG v, wchar_t* pszBuffer) {
    if (!pszBuffer) return 0;
    // The longest text, (255,255,255,255), takes 17 characters and the terminator.
    KezSnwprintf(pszBuffer, 19, L"(%d,%d,%d,%d)", (unsigned)(v >> 24), (unsigned)((v >> 16) & 0xFF),
                 (unsigned)((v >> 8) & 0xFF), (unsigned)(v & 0xFF));
    return pszBuffer;
}

wchar_t* FormatAudioErrorBits(KEZULONG v, wchar_t* pszBuffer) {
    if (!pszBuffer) return 0;
    unsigned bits = (unsigned)(v & 0xFF);
    // 0x05 gives (0,0,0,4,0,1); bits 0x40 and 0x80 pass the mask but are not shown.
    KezSnwprintf(pszBuffer, 29, L"(%d,%d,%d,%d,%d,%d)", bits & KEZ_AUDIO_ERR_NO_NEW, bits & KEZ_AUDIO_ERR_PLAY,
                 bits & KEZ_AUDIO_ERR_REC, bits & KEZ_AUDIO_ERR_CREATE_CHANNEL, bits & KEZ_AUDIO_ERR_SEL_DEVICE,
                 bits & KEZ_AUDIO_ERR_ENGINE);
    return pszBuffer;
}

wchar_t* FormatVideoErrorBits(KEZULONG v, wchar_t* pszBuffer) {
    if (!pszBuffer) return 0;
    unsigned bits = (unsigned)(v & 0xFF);
    // 0x90 gives (128,0,0,16,0,0,0,0).
    KezSnwprintf(pszBuffer, 29, L"(%d,%d,%d,%d,%d,%d,%d,%d)", bits & KEZ_VIDEO_ERR_NO_NEW, bits & KEZ_VIDEO_ERR_NO_1ST,
                 bits & KEZ_VIDEO_ERR_RMT, bits & KEZ_VIDEO_ERR_LOCAL, bits & KEZ_VIDEO_ERR_SLOW,
                 bits & KEZ_VIDEO_ERR_DEVICE, bits & KEZ_VIDEO_ERR_INIT, bits & KEZ_VIDEO_ERR_START);
    return pszBuffer;
}
