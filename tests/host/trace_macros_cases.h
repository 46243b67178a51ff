// Trace statements compiled in other translation units, each with its own cap.
#ifndef KEZTRACE2_TESTS_HOST_KIT_TRACE_MACROS_CASES_H
#define KEZTRACE2_TESTS_HOST_KIT_TRACE_MACROS_CASES_H

#include <stddef.h>

// Built with KEZ_TRACE_MAX_LEVEL 2; adds one to `evaluations` for every argument evaluated.
void CappedStatements(int& evaluations);

// Statements whose formats the check accepts, at level 0, module "Ok"; they give
// kAcceptedLines, in order.
void AcceptedStatements();
extern const wchar_t* const kAcceptedLines[];
extern const size_t kAcceptedLineCount;

// More accepted statements, compiled only.
void AcceptedUncalled(const wchar_t* runtime, int& counter);

#endif
