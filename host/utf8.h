// Internal to the host kit: wide-to-UTF-8 conversion for the listeners.
#ifndef KEZTRACE2_HOST_UTF8_H
#define KEZTRACE2_HOST_UTF8_H

#include <string>

namespace kez::host {

// Appends the UTF-8 form of the NUL-terminated wide string. wchar_t holds UTF-16 on Windows
// (surrogate pairs are joined) and UTF-32 elsewhere; a lone surrogate or a value beyond
// U+10FFFF becomes U+FFFD, so the output is always well-formed.
void AppendUtf8(std::string& out, const wchar_t* text);

// As above, for the first `count` units.
void AppendUtf8(std::string& out, const wchar_t* text, size_t count);

// The way back, for the system calls that take wide text: appends the wide form of `count`
// bytes of UTF-8 (surrogate pairs where wchar_t is 16 bits). An ill-formed, overlong or cut
// sequence becomes one U+FFFD per byte it spoils.
void AppendWide(std::wstring& out, const char* utf8, size_t count);

}  // namespace kez::host

#endif
