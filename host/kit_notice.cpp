/*
 * Words the notices: LinesNotice picks singular or plural, with zero as plural, and KitNotice puts
 * the prefix in front.
 */
#include "kit_notice.h"

namespace kez::host {

std::wstring KitNotice(const std::wstring& text) { return L"[KezTrace2Host] " + text; }

std::wstring LinesNotice(uint64_t lines, const wchar_t* what, const std::wstring& why, const wchar_t* whyForMany) {
    std::wstring text = std::to_wstring(lines) + (lines == 1 ? L" line " : L" lines ") + what + L": ";
    text += lines != 1 && whyForMany != nullptr ? std::wstring(whyForMany) : why;
    return KitNotice(text);
}

}  // namespace kez::host
