// Internal to the host kit: the text of the lines the kit writes into a log about the log
// itself, "[KezTrace2Host] 17 lines dropped: the log queue was full" and the like.
#ifndef KEZTRACE2_HOST_KIT_NOTICE_H
#define KEZTRACE2_HOST_KIT_NOTICE_H

#include <cstdint>
#include <string>

namespace kez::host {

// "[KezTrace2Host] <text>".
std::wstring KitNotice(const std::wstring& text);

// "[KezTrace2Host] 1 line <what>: <why>" or "[KezTrace2Host] 17 lines <what>: <whyForMany>";
// `whyForMany` defaults to `why`.
std::wstring LinesNotice(uint64_t lines, const wchar_t* what, const std::wstring& why,
                         const wchar_t* whyForMany = nullptr);

}  // namespace kez::host

#endif
