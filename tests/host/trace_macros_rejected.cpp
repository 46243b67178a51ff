// Statements that must not compile, one per KEZ_CASE_<name>; trace_macros_compile.cmake lists
// the names with what the compiler's message must say.
#if defined(KEZ_CASE_left_out_statement)
#define KEZ_TRACE_MAX_LEVEL 0
#endif
#include "trace/trace_macros.h"

#include <stddef.h>
#include <stdint.h>

// Gives the compiler one bad trace statement per build: the KEZ_CASE_ macro that is defined
// selects a single branch of Rejected, and the mismatch there has to stop compilation. Most
// branches draw on the same n, narrow and wide, so a case differs from its neighbours in the
// format and in which arguments it passes. With no case defined, the body holds no trace statement
// at all.
struct Name {
    const wchar_t* text;
};

template <typename T>
void Generic(T value) {
    // The argument type is unknown until T is: an int fits %d, so only an instance such as
    // Generic(1.5) has to fail.
    KEZ_TRACE(KEZ_LEVEL_ERROR, L"No", L"generic %d", value);
}

void Rejected(int n, const char* narrow, const wchar_t* wide) {
    (void)n, (void)narrow, (void)wide;
#if defined(KEZ_CASE_wide_string_given_a_narrow_one)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%d bytes from %s", n, narrow);
#elif defined(KEZ_CASE_narrow_string_given_a_wide_one)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%hs", wide);
#elif defined(KEZ_CASE_capital_s_given_a_wide_string)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%S", wide);
#elif defined(KEZ_CASE_string_given_an_integer)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%s", 42);
#elif defined(KEZ_CASE_string_given_a_character)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%s", L'x');
#elif defined(KEZ_CASE_string_given_a_struct)
    Name name = {L"x"};
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%s", name);
#elif defined(KEZ_CASE_int32_given_an_int64)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%d", static_cast<uint64_t>(1));
#elif defined(KEZ_CASE_int64_given_an_int)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%lld", n);
#elif defined(KEZ_CASE_i64_given_an_unsigned)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%I64u", 1u);
#elif defined(KEZ_CASE_long_where_its_width_differs)
#if defined(_WIN32)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%lld", 1L);
#else
    // %ld takes 32 bits on every platform here, so a 64-bit long does not fit.
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%ld", 1L);
#endif
#elif defined(KEZ_CASE_pointer_sized_given_an_int64)
#if defined(_WIN64) || (!defined(_WIN32) && defined(__LP64__))
    // %Iu is as wide as a pointer, so the wrong width is 32 bits on 64-bit targets and 64 bits on
    // the others.
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%Iu", 1u);
#else
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%Iu", 1ull);
#endif
#elif defined(KEZ_CASE_integer_given_a_double)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%x", 1.5);
#elif defined(KEZ_CASE_double_given_an_integer)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%.2f", n);
#elif defined(KEZ_CASE_double_given_a_long_double)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%f", 1.0L);
#elif defined(KEZ_CASE_pointer_given_an_integer)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%p", n);
#elif defined(KEZ_CASE_character_given_a_string)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%c", wide);
#elif defined(KEZ_CASE_star_given_a_double)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%.*s", 2.0, wide);
#elif defined(KEZ_CASE_star_without_its_argument)
    // The first %d takes 1 and the star takes 2 as its width, leaving nothing for the last d.
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%d %*d", 1, 2);
#elif defined(KEZ_CASE_too_few_arguments)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%d and %d", n);
#elif defined(KEZ_CASE_too_many_arguments)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%d", n, n);
#elif defined(KEZ_CASE_argument_without_a_directive)
    // %% prints a percent sign and consumes no argument, so n is left over.
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"100%% done", n);
#elif defined(KEZ_CASE_percent_sign_before_text)
    // Parsed as a space flag followed by the conversion s, which has no argument.
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"100% sure");
#elif defined(KEZ_CASE_percent_n)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%d%n", n, &n);
#elif defined(KEZ_CASE_z_modifier)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%zu", sizeof(n));
#elif defined(KEZ_CASE_hh_modifier)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%hhd", n);
#elif defined(KEZ_CASE_unknown_conversion)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%y", n);
#elif defined(KEZ_CASE_format_ends_in_a_directive)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"50%");
#elif defined(KEZ_CASE_long_directive_keeps_its_conversion)
    // Flags, width and precision all come before the d, which must still be matched against the
    // pointer.
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", L"%-+ #0123456789.5d", wide);
#elif defined(KEZ_CASE_format_from_a_macro)
#define KEZ_BYTES_FORMAT L"%d bytes"
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No", KEZ_BYTES_FORMAT, wide);
#elif defined(KEZ_CASE_parenthesised_and_joined_literals)
    KEZ_TRACE(KEZ_LEVEL_INFO, L"No",
              (L"%d"
               L" and %d"),
              n, narrow);
#elif defined(KEZ_CASE_left_out_statement)
    // The cap of 0 set above drops this statement, yet its format must still be checked.
    KEZ_TRACE(KEZ_LEVEL_VERBOSE, L"No", L"%s", n);
#elif defined(KEZ_CASE_template_instance)
    Generic(1.5);
#elif defined(KEZ_CASE_scope_with_a_narrow_name)
    KEZ_SCOPE(L"No", KEZ_LEVEL_INFO, "Connect");
#endif
}
