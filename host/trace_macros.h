// Trace statements that a build can leave out altogether.
//
//   #define KEZ_TRACE_MAX_LEVEL 2            // optional, before the include: keep levels 0-2
//   #include <host/trace_macros.h>
//
//   void Connect(const wchar_t* peer) {
//       KEZ_SCOPE(L"Net", KEZ_LEVEL_INFO, L"Connect");   // lines at level 2 + 2 = 4
//       KEZ_TRACE(KEZ_LEVEL_INFO, L"Net", L"connecting to %s", peer);
//       KEZ_TRACE(KEZ_LEVEL_DEBUG, L"Net", L"state %d", DumpState());  // gone, DumpState not called
//   }
//
// A statement whose lines would be above KEZ_TRACE_MAX_LEVEL compiles to nothing: no call,
// no argument evaluated, nothing for the linker to find. A scope's lines are written at its
// level plus 2, so KEZ_SCOPE is kept when that sum is within the maximum. Without
// KEZ_TRACE_MAX_LEVEL every statement is kept. What is kept still meets the run-time
// threshold of "KezTraceCfg.ini".
//
// The level must be a constant expression. Left-out statements are still checked by the
// compiler, so they cannot rot unnoticed.
#ifndef KEZTRACE2_HOST_TRACE_MACROS_H
#define KEZTRACE2_HOST_TRACE_MACROS_H

#include "../trace/trace_log.h"

namespace kez::host::trace_macros {

#ifdef KEZ_TRACE_MAX_LEVEL
constexpr unsigned long long kMaxLevel = static_cast<unsigned long long>(KEZ_TRACE_MAX_LEVEL);
#else
constexpr unsigned long long kMaxLevel = ~0ull;
#endif

template <typename Level>
constexpr bool Kept(Level level, unsigned long long lineOffset = 0) {
    return static_cast<unsigned long long>(level) + lineOffset <= kMaxLevel;
}

// A scope object when kept, an empty one otherwise. The scope is made by `make`, which the
// empty one never calls, so its arguments are not evaluated.
template <bool kKept>
class ScopeIf;

template <>
class ScopeIf<true> {
public:
    template <typename Make>
    explicit ScopeIf(Make&& make) : m_oScope(make()) {}

private:
    LogEnterFunction m_oScope;
};

template <>
class ScopeIf<false> {
public:
    template <typename Make>
    explicit ScopeIf(Make&&) {}
};

}  // namespace kez::host::trace_macros

#define KEZ_TRACE_CONCAT_INNER(a, b) a##b
#define KEZ_TRACE_CONCAT(a, b) KEZ_TRACE_CONCAT_INNER(a, b)

// KEZ_TRACE(level, module, format, ...): __LogFunc, kept when level <= KEZ_TRACE_MAX_LEVEL.
#define KEZ_TRACE(level, module, ...)                                                   \
    do {                                                                                \
        if constexpr (::kez::host::trace_macros::Kept(level)) {                         \
            __LogFunc(static_cast<unsigned int>(level), (module), __VA_ARGS__);         \
        }                                                                               \
    } while (0)

// KEZ_SCOPE(module, level, function): a LogEnterFunction to the end of the enclosing block,
// kept when level + 2 <= KEZ_TRACE_MAX_LEVEL.
#define KEZ_SCOPE(module, level, function)                                                          \
    ::kez::host::trace_macros::ScopeIf<::kez::host::trace_macros::Kept(level, 2)> KEZ_TRACE_CONCAT( \
        kezTraceScope_, __COUNTER__)([&]() {                                                        \
        return LogEnterFunction((module), static_cast<TRACE_LEVEL>(level), (function));             \
    })

#endif
