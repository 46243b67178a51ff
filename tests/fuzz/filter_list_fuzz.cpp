// The filter test on any subject and list, against a plain reference of the same rule: the
// first entry (in list order) whose text occurs in the subject without regard to case
// decides by its kind; if none occurs, the subject passes exactly when the last entry is an
// exclude entry; an empty list passes everything. The input is wide text (see
// fuzz_input.h): the first line is the subject, each further line an entry, "+" first for
// an include entry.
#include <locale.h>
#include <stdint.h>
#include <stdlib.h>
#include <wctype.h>

#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "trace/filter_list.h"

namespace {

void Check(bool b) {
    if (!b) abort();
}

bool SameFolded(wchar_t a, wchar_t b) { return towlower((wint_t)a) == towlower((wint_t)b); }

bool Occurs(const std::wstring& text, const std::wstring& subject) {
    if (text.empty() || text.size() > subject.size()) return false;
    for (size_t pos = 0; pos + text.size() <= subject.size(); ++pos) {
        size_t i = 0;
        while (i < text.size() && SameFolded(subject[pos + i], text[i])) ++i;
        if (i == text.size()) return true;
    }
    return false;
}

}  // namespace

// A locale that folds letters beyond ASCII, set before the first list builds the fold table.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setlocale(LC_CTYPE, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    std::wstring input = WideFromBytes(pData, nSize);
    std::vector<std::wstring> lines(1);
    for (wchar_t c : input) {
        if (c == L'\n')
            lines.emplace_back();
        else if (c != 0)
            lines.back() += c;
    }
    const std::wstring& subject = lines[0];

    std::unique_ptr<LogFilterList> list(new LogFilterList);
    std::vector<std::pair<bool, std::wstring>> reference;
    for (size_t i = 1; i < lines.size() && reference.size() < kMaxFilterEntries; ++i) {
        if (lines[i].size() < 2) continue;  // the configuration never makes an empty entry
        LogFilterEntry entry = {};
        entry.bInclude = lines[i][0] == L'+';
        std::wstring text = lines[i].substr(1, 127);
        text.copy(entry.szText, text.size());
        Check(list->Append(entry));
        reference.emplace_back(entry.bInclude, text);
    }

    bool bExpected = true;
    if (!reference.empty()) {
        bExpected = !reference.back().first;
        for (const auto& entry : reference) {
            if (Occurs(entry.second, subject)) {
                bExpected = entry.first;
                break;
            }
        }
    }
    Check(TestFilterList(*list, subject.c_str()) == bExpected);
    // Inside a longer buffer that goes on with the entries' texts: what follows may be read,
    // but must never count.
    std::wstring buffer = subject;
    for (const auto& entry : reference) buffer += entry.second;
    Check(TestFilterList(*list, buffer.c_str(), subject.size(), buffer.size()) == bExpected);
    return 0;
}
