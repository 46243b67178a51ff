// __LogFunc: the one road of every trace line.
#include <stdarg.h>

#include "platform/crt.h"
#include "filter_list.h"
#include "trace_globals.h"
#include "trace_log.h"

namespace {

// The prefix, the text and the terminator share this many characters.
const size_t kLineChars = 10240;

// The current filter lists, looked up afresh for each test: a reload may run between the
// two tests of one message. Inside a read section of g_oTraceGate only.
inline const TraceFilters* CurrentFilters() { return CVersionGate::ReadVersion(&g_pTraceFilters); }

// Writes the prefix, the characters that the format "[%s] " makes of the module name, cut
// to nRoom characters; returns its length. Built by hand: no conversion is involved.
size_t WritePrefix(wchar_t* pszOut, size_t nRoom, const wchar_t* pszModule) {
    size_t n = 0;
    if (n < nRoom) pszOut[n++] = L'[';
    for (const wchar_t* p = pszModule; *p && n < nRoom; ++p) pszOut[n++] = *p;
    if (n < nRoom) pszOut[n++] = L']';
    if (n < nRoom) pszOut[n++] = L' ';
    return n;
}

// Formats the message into pszOut (nRoom characters plus one for the terminator), cut to
// nRoom characters when longer, and terminates it; its length goes to *pnLen. False when
// the text is empty.
//
// This formats once instead of counting first and then formatting: a bounded format that
// writes nothing is exactly a zero count, and a text that fits is exactly what the second
// pass would write. Only when the formatter reports that the text did not fit (or failed)
// do we take the careful road: clear the room and format again, so that the line holds
// what the formatter wrote and no stale stack contents. The whole line buffer is not
// cleared per message: that alone would cost more than everything else together.
bool FormatText(wchar_t* pszOut, size_t nRoom, const wchar_t* pszFormat, va_list args, size_t* pnLen) {
    va_list again;
    va_copy(again, args);
    int n = KezVsnwprintf(pszOut, nRoom, pszFormat, args);
    size_t nLen;
    if (n >= 0 && (size_t)n <= nRoom) {
        nLen = (size_t)n;
    } else {
        KezMemset(pszOut, 0, nRoom * sizeof(wchar_t));
        KezVsnwprintf(pszOut, nRoom, pszFormat, again);
        nLen = 0;
        while (nLen < nRoom && pszOut[nLen]) ++nLen;
    }
    va_end(again);
    pszOut[nLen] = 0;
    *pnLen = nLen;
    return n != 0;
}

// Everything after the level test. Kept out of __LogFunc so that a message above the
// threshold does not pay for setting up the line buffer's stack frame.
__attribute__((noinline)) void DispatchLine(unsigned int uLevel, const wchar_t* pszModule, const wchar_t* pszFormat,
                                            va_list args) {
    if (!pszModule) pszModule = L"";
    // One read section from the module filter test to the end of the delivery: both tests
    // see whole lists, and the listener stays registered until OnLog has returned. The
    // delivery ends the section, also when OnLog is left by an exception or a cancellation.
    const uint32_t uTicket = g_oTraceGate.BeginRead();
    const TraceFilters* pFilters = CurrentFilters();
    if (!pFilters || TestFilterList(pFilters->lstModule, pszModule)) {
        wchar_t szLine[kLineChars];
        // A module name too long for the line leaves no room for text; the cut line still goes.
        size_t nAt = WritePrefix(szLine, kLineChars - 1, pszModule);
        size_t nText = 0;
        // An empty text is never delivered, not even as a bare prefix.
        if (FormatText(szLine + nAt, kLineChars - 1 - nAt, pszFormat, args, &nText)) {
            pFilters = CurrentFilters();
            // The text lies in the line buffer: the test may read on to the buffer's end.
            if (!pFilters || TestFilterList(pFilters->lstContent, szLine + nAt, nText, kLineChars - nAt)) {
                g_oListenerRegistry.DeliverAndEndRead(uTicket, uLevel, szLine);
                return;
            }
        }
    }
    g_oTraceGate.EndRead(uTicket);
}

}  // namespace

void __LogFunc(unsigned int uLevel, const wchar_t* pszModule, const wchar_t* pszFormat, ...) {
    // The road of an unwanted message: one comparison, no lock, no formatting.
    if (!TraceLevelPasses(uLevel) || !pszFormat) return;
    va_list args;
    va_start(args, pszFormat);
    DispatchLine(uLevel, pszModule, pszFormat, args);
    va_end(args);
}
