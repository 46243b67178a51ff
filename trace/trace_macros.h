// Public: trace statements that a build can leave out altogether, with formats checked when
// compiled.
//
//   #define KEZ_TRACE_MAX_LEVEL 2            // optional, before the include: keep levels 0-2
//   #include <trace/trace_macros.h>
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
//
// A format written as a string literal is checked against the arguments' types; a mistake
// stops the build with an error whose instantiation names the argument and the directive:
//
//   KEZ_TRACE(KEZ_LEVEL_INFO, L"Net", L"%d bytes from %s", size, "peer");
//   -> kez::trace_format::argument<2>::directive<'%', 's'>::takes_a_wide_string_not<const char*>
//
// The formats follow the Windows wide-printf rules, which the library uses on every build:
//   %d %i %u %x %X %o, also with h, l or I32   an integer of at most 32 bits (bool, chars and
//                                             enums too); long is one only where it has 32 bits
//   %lld %I64d and the like                    an integer of 64 bits
//   %Id %Iu %Ix                                an integer of pointer size (size_t, ptrdiff_t)
//   %c %C %hc %lc %wc                          a character (an integer of at most 32 bits)
//   %s %ls %ws %lS %wS                         a wide string (or nullptr)
//   %S %hs %hS                                 a narrow string (or nullptr)
//   %p                                         any pointer
//   %f %e %E %g %G, also with l                float or double
//   * as width or precision                    an int (an integer of at most 32 bits)
//   %%                                         nothing
// and nothing else: %n, hh, z, j, t, L and unknown conversions are refused, as is an argument
// left over. long and unsigned long are 32 bits on Windows and 64 on Linux, and the formats
// read "l" as 32 bits everywhere, so no directive takes a long on both: code built for both
// casts it, or uses int32_t, int64_t and size_t with %d, %lld and %Iu. A format that is not a
// literal (a pointer, a named array) is not checked. KEZ_SCOPE has no format: its function
// name is printed as an argument, so a '%' in it is harmless.
#ifndef KEZTRACE2_TRACE_TRACE_MACROS_H
#define KEZTRACE2_TRACE_TRACE_MACROS_H

#include "internal/trace_format_check.h"
#include "trace_log.h"

namespace kez::trace_macros {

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

}  // namespace kez::trace_macros

#define KEZ_TRACE_CONCAT_INNER(a, b) a##b
#define KEZ_TRACE_CONCAT(a, b) KEZ_TRACE_CONCAT_INNER(a, b)
#define KEZ_TRACE_EXPAND(x) x
#define KEZ_TRACE_FIRST_OF(first, ...) first
#define KEZ_TRACE_FIRST(...) KEZ_TRACE_EXPAND(KEZ_TRACE_FIRST_OF(__VA_ARGS__, ~))
#define KEZ_TRACE_SPELL_INNER(x) #x
#define KEZ_TRACE_SPELL(x) KEZ_TRACE_SPELL_INNER(x)

// KEZ_TRACE(level, module, format, ...): __LogFunc, kept when level <= KEZ_TRACE_MAX_LEVEL.
// The format check sits in a branch never taken, so that even an unoptimised build makes no
// code for it; of its two lambdas, never called, one gives the arguments' types and the
// other the format to the compile-time check.
#define KEZ_TRACE(level, module, ...)                                                                                 \
    do {                                                                                                              \
        if (false) {                                                                                                  \
            auto kezTraceFormat_ = [&]() { return KEZ_TRACE_FIRST(__VA_ARGS__); };                                    \
            auto kezTraceTypes_ = [&]() { return ::kez::trace_format::Types(__VA_ARGS__); };                          \
            static_cast<void>(sizeof(::kez::trace_format::Checked<::kez::trace_format::WrittenAsLiteral(              \
                                                                      KEZ_TRACE_SPELL(KEZ_TRACE_FIRST(__VA_ARGS__))), \
                                                                  decltype(kezTraceTypes_())>(kezTraceFormat_)));     \
        }                                                                                                             \
        if constexpr (::kez::trace_macros::Kept(level)) {                                                             \
            __LogFunc(static_cast<unsigned int>(level), (module), __VA_ARGS__);                                       \
        }                                                                                                             \
    } while (0)

// KEZ_SCOPE(module, level, function): a LogEnterFunction to the end of the enclosing block,
// kept when level + 2 <= KEZ_TRACE_MAX_LEVEL.
#define KEZ_SCOPE(module, level, function)                                                                           \
    ::kez::trace_macros::ScopeIf<::kez::trace_macros::Kept(level, 2)> KEZ_TRACE_CONCAT(kezTraceScope_, __COUNTER__)( \
        [&]() { return LogEnterFunction((module), static_cast<TRACE_LEVEL>(level), (function)); })

#endif
