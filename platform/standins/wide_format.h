// A wide printf-style formatter with the Windows runtime's conventions, for platforms whose
// own wide printf differs (glibc reads %s as a narrow string and formats slowly).
//
// Conversions: %s wide string, %S and %hs narrow string, %ls wide string, %c wide character,
// %C/%hc narrow character, %d %i %u %x %X %o 32-bit, %I64d/%lld/%I64u/%llu/%I64x 64-bit,
// %p, %e %E %f %g %G %a %A double (whatever the size modifier), %%; flags "-+ #0", widths,
// precisions and "*", digits after a "*" included. %n is refused as the current runtime
// refuses it: the call returns -1 with the text before it written and terminated.
#ifndef KEZTRACE2_PLATFORM_WIDE_FORMAT_H
#define KEZTRACE2_PLATFORM_WIDE_FORMAT_H

#include <stdarg.h>
#include <stddef.h>

namespace kez {

// As _vsnwprintf: writes at most nCount characters to pszOut; returns the number written
// without the terminator, or -1 when the text (with no room left for the terminator) did
// not fit, in which case the first nCount characters are written and no terminator.
// Never writes beyond nCount characters. With no buffer it returns the text's length.
int WideFormatV(wchar_t* pszOut, size_t nCount, const wchar_t* pszFormat, va_list args);

// As _vscwprintf: the number of characters the format produces, without the terminator.
int WideFormatCountV(const wchar_t* pszFormat, va_list args);

// For tests: false makes a long %s take the SSE2 road where the processor would allow a
// wider one, so that both are checked on one machine. True (the default) again.
void WideFormatAllowWideVectors(bool bAllow);

}  // namespace kez

#endif
