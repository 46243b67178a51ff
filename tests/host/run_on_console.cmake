# Runs one test of a program (RUN: the command, a list; FILTER: the test) with a terminal
# for its output, so that Wine gives the program a console, and fails unless the test ran
# and passed (skipped is not passed: it would mean no console was had).
set(report "${CMAKE_CURRENT_BINARY_DIR}/on_console.xml")
file(REMOVE "${report}")
list(JOIN RUN " " command)
execute_process(COMMAND script -qec "${command} --gtest_filter=${FILTER} --gtest_output=xml:on_console.xml" /dev/null
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(NOT EXISTS "${report}")
    message(FATAL_ERROR "no report from the test (${result})")
endif()
file(READ "${report}" xml)
if(NOT result EQUAL 0 OR NOT xml MATCHES "tests=\"1\" failures=\"0\"" OR xml MATCHES "<skipped")
    message(FATAL_ERROR "the test did not pass on a console (${result}):\n${xml}")
endif()
