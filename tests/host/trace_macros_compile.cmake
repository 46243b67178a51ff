# Compile tests of the trace macros' format check: the accepted statements must compile
# without a warning, and each rejected one must fail with a message that names its argument
# and directive. Every compiler of this build runs them, -fsyntax-only, one run per case:
# on Linux also clang for the host and in the Microsoft ABI (without a C++ library).

# case name, then the texts its message must contain (| between them)
set(kez_rejected_cases
    "wide_string_given_a_narrow_one=argument<2>::directive<'%', 's'>::takes_a_wide_string_not<const char"
    "narrow_string_given_a_wide_one=argument<1>::directive<'%', 'h', 's'>::takes_a_narrow_string_not<const wchar_t"
    "capital_s_given_a_wide_string=argument<1>::directive<'%', 'S'>::takes_a_narrow_string_not<const wchar_t"
    "string_given_an_integer=argument<1>::directive<'%', 's'>::takes_a_wide_string_not<int>"
    "string_given_a_character=argument<1>::directive<'%', 's'>::takes_a_wide_string_not<wchar_t>"
    "string_given_a_struct=argument<1>::directive<'%', 's'>::takes_a_wide_string_not<Name>"
    "int32_given_an_int64=argument<1>::directive<'%', 'd'>::takes_a_32_bit_integer_not<"
    "int64_given_an_int=argument<1>::directive<'%', 'l', 'l', 'd'>::takes_a_64_bit_integer_not<int>"
    "i64_given_an_unsigned=argument<1>::directive<'%', 'I', '6', '4', 'u'>::takes_a_64_bit_integer_not<unsigned int>"
    "long_where_its_width_differs=argument<1>::directive<'%', 'l'|_bit_integer_not<long"
    "pointer_sized_given_an_int64=argument<1>::directive<'%', 'I', 'u'>::takes_a_pointer_sized_integer_not<"
    "integer_given_a_double=argument<1>::directive<'%', 'x'>::takes_a_32_bit_integer_not<double>"
    "double_given_an_integer=argument<1>::directive<'%', '.', '2', 'f'>::takes_a_double_not<int>"
    "double_given_a_long_double=argument<1>::directive<'%', 'f'>::takes_a_double_not<long double>"
    "pointer_given_an_integer=argument<1>::directive<'%', 'p'>::takes_a_pointer_not<int>"
    "character_given_a_string=argument<1>::directive<'%', 'c'>::takes_a_character_not<const wchar_t"
    "star_given_a_double=argument<1>::directive<'%', '.', '*', 's'>::takes_an_int_for_its_star_not<double>"
    "star_without_its_argument=argument<3>::directive<'%', '*', 'd'>::is_missing_its_argument"
    "too_few_arguments=argument<2>::directive<'%', 'd'>::is_missing_its_argument"
    "too_many_arguments=argument<2>::has_no_directive<int>"
    "argument_without_a_directive=argument<1>::has_no_directive<int>"
    "percent_sign_before_text=argument<1>::directive<'%', ' ', 's'>::is_missing_its_argument"
    "percent_n=argument<2>::directive<'%', 'n'>::is_not_allowed"
    "z_modifier=argument<1>::directive<'%', 'z', 'u'>::is_not_supported_by_the_formatter"
    "hh_modifier=argument<1>::directive<'%', 'h', 'h', 'd'>::is_not_supported_by_the_formatter"
    "unknown_conversion=argument<1>::directive<'%', 'y'>::is_not_a_known_directive"
    "format_ends_in_a_directive=argument<1>::directive<'%'>::is_not_finished_at_the_end_of_the_format"
    "long_directive_keeps_its_conversion=argument<1>::directive<'%', '-', '+', ' ', '#', '0', '1', '2', '3', '4', '5', 'd'>::takes_a_32_bit_integer_not<const wchar_t"
    "format_from_a_macro=argument<1>::directive<'%', 'd'>::takes_a_32_bit_integer_not<const wchar_t"
    "parenthesised_and_joined_literals=argument<2>::directive<'%', 'd'>::takes_a_32_bit_integer_not<const char"
    "left_out_statement=argument<1>::directive<'%', 's'>::takes_a_wide_string_not<int>"
    "template_instance=argument<1>::directive<'%', 'd'>::takes_a_32_bit_integer_not<double>"
    "scope_with_a_narrow_name=LogEnterFunction|const wchar_t")

# kez_trace_macros_compile_tests(name program [options...]): the tests for one compiler.
function(kez_trace_macros_compile_tests name program)
    set(flags -std=c++17 -fsyntax-only -Wall -Wextra -Werror -I${PROJECT_SOURCE_DIR} -I${CMAKE_CURRENT_SOURCE_DIR} ${ARGN})
    string(REPLACE ";" "|" flags "${flags}")
    set(check ${CMAKE_CURRENT_SOURCE_DIR}/trace_macros_compile_check.cmake)
    add_test(NAME trace_macros_accepted_${name}
        COMMAND ${CMAKE_COMMAND} -DCOMPILER=${program} "-DFLAGS=${flags}"
                -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/trace_macros_accepted.cpp -P ${check})
    foreach(case IN LISTS kez_rejected_cases)
        string(REGEX MATCH "^[^=]*" case_name "${case}")
        string(LENGTH "${case_name}=" skip)
        string(SUBSTRING "${case}" ${skip} -1 expected)
        add_test(NAME trace_macros_rejected_${case_name}_${name}
            COMMAND ${CMAKE_COMMAND} -DCOMPILER=${program} "-DFLAGS=${flags}|-DKEZ_CASE_${case_name}"
                    "-DEXPECT=${expected}" -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/trace_macros_rejected.cpp
                    -P ${check})
    endforeach()
endfunction()

string(TOLOWER "${CMAKE_CXX_COMPILER_ID}" kez_own_name)
if(WIN32)
    string(PREPEND kez_own_name "win32_")
endif()
if(CMAKE_CXX_COMPILER_TARGET)
    kez_trace_macros_compile_tests(${kez_own_name} ${CMAKE_CXX_COMPILER} --target=${CMAKE_CXX_COMPILER_TARGET})
else()
    kez_trace_macros_compile_tests(${kez_own_name} ${CMAKE_CXX_COMPILER})
endif()
if(NOT CMAKE_CROSSCOMPILING)
    find_program(KEZ_GXX g++)
    find_program(KEZ_CLANGXX clang++)
    if(KEZ_GXX AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        kez_trace_macros_compile_tests(gnu ${KEZ_GXX})
    endif()
    if(KEZ_CLANGXX)
        if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
            kez_trace_macros_compile_tests(clang ${KEZ_CLANGXX})
        endif()
        kez_trace_macros_compile_tests(clang_msvc_abi ${KEZ_CLANGXX} --target=i686-pc-windows-msvc -nostdinc++)
    endif()
endif()
