// __LogFunc: the one road of every trace line.
#include <stdarg.h>

#include "../platform/crt.h"
#include "filter_list.h"
#include "trace_globals.h"
#include "trace_log.h"

namespace {

// The prefix, the text and the terminator share this many characters.
const size_t kLineChars = 10240;

bool PassesFilter(const LogFilterList& list, const wchar_t* pszSubject) {
    g_oConfigGate.BeginRead();
    bool bPass = TestFilterList(list, pszSubject);
    g_oConfigGate.EndRead();
    return bPass;
}

// Formats the message into pszOut (nRoom characters plus one for the terminator), cut to
// nRoom characters when longer, and terminates it. False when the text is empty.
//
// This formats once instead of counting first and then formatting: a bounded format that
// writes nothing is exactly a zero count, and a text that fits is exactly what the second
// pass would write. Only when the formatter reports that the text did not fit (or failed)
// do we take the careful road: clear the room and format again, so that the line holds
// what the formatter wrote and no stale stack contents. The whole line buffer is not
// cleared per message: that alone would cost more than everything else together.
bool FormatText(wchar_t* pszOut, size_t nRoom, const wchar_t* pszFormat, va_list args) {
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
    return n != 0;
}

}  // namespace

void __LogFunc(unsigned int uLevel, const wchar_t* pszModule, const wchar_t* pszFormat, ...) {
    // The hot path for unwanted messages: one comparison, no lock, no formatting.
    if (uLevel > __atomic_load_n(&g_uTraceLevel, __ATOMIC_RELAXED) || !pszFormat) return;
    if (!pszModule) pszModule = L"";

    if (!PassesFilter(g_lstModuleFilter, pszModule)) return;

    wchar_t szLine[kLineChars];
    // A module name too long for the line leaves no room for text; the cut line still goes.
    int nPrefix = KezSnwprintf(szLine, kLineChars - 1, L"[%s] ", pszModule);
    size_t nAt = (nPrefix >= 0 && (size_t)nPrefix <= kLineChars - 1) ? (size_t)nPrefix : kLineChars - 1;

    va_list args;
    va_start(args, pszFormat);
    bool bHasText = FormatText(szLine + nAt, kLineChars - 1 - nAt, pszFormat, args);
    va_end(args);
    if (!bHasText) return;  // an empty text is never delivered, not even as a bare prefix

    if (!PassesFilter(g_lstContentFilter, szLine + nAt)) return;

    g_oListenerRegistry.Deliver(uLevel, szLine);
}
