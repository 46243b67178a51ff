// Built with a cap of 2: statements of higher levels must vanish.
#define KEZ_TRACE_MAX_LEVEL 2
#include "trace/trace_macros.h"

#include "trace_macros_cases.h"

namespace {

int Counted(int& evaluations) { return ++evaluations; }

const wchar_t* CountedName(int& evaluations, const wchar_t* name) {
    ++evaluations;
    return name;
}

}  // namespace

// Declared, defined nowhere: the program links only if no kept code refers to it.
int DefinedNowhere();

void CappedStatements(int& evaluations) {
    KEZ_SCOPE(L"Cap", KEZ_LEVEL_ERROR, CountedName(evaluations, L"Kept"));    // lines at 2: kept
    KEZ_SCOPE(L"Cap", KEZ_LEVEL_WARNING, CountedName(evaluations, L"Gone"));  // lines at 3: gone
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Cap", L"error %d", Counted(evaluations));
    KEZ_TRACE(KEZ_LEVEL_INFO, L"Cap", L"info %d", Counted(evaluations));
    KEZ_TRACE(KEZ_LEVEL_DETAIL, L"Cap", L"detail %d", Counted(evaluations));
    KEZ_TRACE(KEZ_LEVEL_VERBOSE, L"Cap", L"verbose %d", DefinedNowhere());
    KEZ_TRACE(KEZ_LEVEL_INFO, L"Cap", L"no arguments");
    if (evaluations > 0)
        KEZ_TRACE(KEZ_LEVEL_DEBUG, L"Cap", L"in an unbraced if %d", Counted(evaluations));
    else
        KEZ_TRACE(KEZ_LEVEL_ERROR, L"Cap", L"else branch");
}
