// The trace macros' format check, run on any format and any argument kinds (it is a
// constexpr function, so it runs at run time here just as the compiler runs it). Input: one
// byte with the argument count, one byte per argument's kind, then the format.
// Checks: it reads nothing outside the format (ASan); a refusal names an argument between 1
// and one past the last and spells a directive that the format holds; an accepted format
// with one argument fewer is refused as missing that argument, and with one more as left
// over; an accepted format stays accepted with "%%", text or a fitting "%d" appended.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "fuzz_input.h"
#include "trace/trace_macros.h"

namespace {

namespace tf = kez::trace_format;

void Check(bool b) {
    if (!b) abort();
}

tf::Verdict Run(const std::wstring& format, std::vector<tf::Kind> kinds) {
    kinds.push_back(tf::Kind::kOther);  // never read: only `count` kinds are
    return tf::Check(format.c_str(), kinds.data(), static_cast<int>(kinds.size()) - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize < 1) return 0;
    size_t nCount = pData[0] % 16;
    if (nSize < 1 + nCount) return 0;
    std::vector<tf::Kind> kinds;
    for (size_t i = 0; i < nCount; ++i) kinds.push_back(static_cast<tf::Kind>(pData[1 + i] % 8));
    std::wstring format = WideFromBytes(pData + 1 + nCount, nSize - 1 - nCount);
    format.resize(format.find(L'\0') == std::wstring::npos ? format.size() : format.find(L'\0'));

    tf::Verdict verdict = Run(format, kinds);
    if (verdict.problem != tf::Problem::kNone) {
        Check(verdict.argument >= 1 && verdict.argument <= static_cast<int>(nCount) + 1);
        if (verdict.problem == tf::Problem::kLeftOver) {
            Check(verdict.directive[0] == 0);
        } else {
            Check(verdict.directive[0] == '%');
            Check(format.find(L'%') != std::wstring::npos);
        }
        return 0;
    }

    if (nCount > 0) {
        std::vector<tf::Kind> fewer(kinds.begin(), kinds.end() - 1);
        tf::Verdict missing = Run(format, fewer);
        Check(missing.problem == tf::Problem::kMissing && missing.argument == static_cast<int>(nCount));
    }
    std::vector<tf::Kind> more = kinds;
    more.push_back(tf::Kind::kInt32);
    tf::Verdict leftOver = Run(format, more);
    Check(leftOver.problem == tf::Problem::kLeftOver && leftOver.argument == static_cast<int>(nCount) + 1);
    Check(Run(format + L" 100%% done", kinds).problem == tf::Problem::kNone);
    Check(Run(format + L"%5d", more).problem == tf::Problem::kNone);
    return 0;
}
