// Internal to the host kit: wide-to-UTF-8 conversion for the listeners.
#ifndef KEZTRACE2_HOST_UTF8_H
#define KEZTRACE2_HOST_UTF8_H

#include <cstddef>
#include <string>

namespace kez::host {

// Appends the UTF-8 form of the NUL-terminated wide string. wchar_t holds UTF-16 on Windows
// (surrogate pairs are joined) and UTF-32 elsewhere; a lone surrogate or a value beyond
// U+10FFFF becomes U+FFFD, so the output is always well-formed.
void AppendUtf8(std::string& out, const wchar_t* text);

// As above, for the first `count` units.
void AppendUtf8(std::string& out, const wchar_t* text, size_t count);

// What traced text may not carry raw to a terminal or a log file: a remote party's display
// name holding ESC sequences would otherwise rewrite the operator's screen, or that of
// whoever runs `cat` or `less -R` on the file.
enum class ControlChars {
    // C0 controls other than tab, and DEL, become "\x1b" (two hex digits); the C1 range
    // U+0080-U+009F becomes "\u0085" (four). Everything else is kept.
    Escape,
    Raw,  // written as they are
};

// The most bytes one wide unit can become, escapes included.
constexpr size_t kMaxUtf8BytesPerUnit = 6;

// Writes the UTF-8 form of text[0, count) to `out`, which has room for
// kMaxUtf8BytesPerUnit * count bytes, and stops before the first line break ('\n' or '\r')
// when `stopAtBreak` is set (a line break is otherwise treated as any control). Returns the
// units taken; `written` gets the bytes written. Printable ASCII goes many characters at a
// time.
size_t WriteUtf8(char* out, const wchar_t* text, size_t count, ControlChars controls, bool stopAtBreak,
                 size_t& written);

// The text of one line as a listener writes it: appends text[0, count) in UTF-8 with the
// controls escaped (line breaks included: split the text into lines first, as
// ForEachTextLine in line_format.h does, to keep them as breaks).
void AppendLineText(std::string& out, const wchar_t* text, size_t count, ControlChars controls = ControlChars::Escape);

// The way back, for the system calls that take wide text: appends the wide form of `count`
// bytes of UTF-8 (surrogate pairs where wchar_t is 16 bits). An ill-formed, overlong or cut
// sequence becomes one U+FFFD per byte it spoils.
void AppendWide(std::wstring& out, const char* utf8, size_t count);

}  // namespace kez::host

#endif
