// Trace statements compiled in other translation units, each with its own cap.
#ifndef KEZTRACE2_TESTS_HOST_KIT_TRACE_MACROS_CASES_H
#define KEZTRACE2_TESTS_HOST_KIT_TRACE_MACROS_CASES_H

// Built with KEZ_TRACE_MAX_LEVEL 2; adds one to `evaluations` for every argument evaluated.
void CappedStatements(int& evaluations);

#endif
