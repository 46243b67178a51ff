# Runs the child (RUN: the command, a list) and checks that each of its lines reached the
# debugger channel whole, one call per line, in order. Wine shows each call once as
# OutputDebugStringA "text" (the wide call ends up there, in the ANSI code page: "é" as
# \xe9, where UTF-8 bytes sent narrow would show as \xc3\xa9).
execute_process(COMMAND ${RUN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the child failed (${result}):\n${out}\n${err}")
endif()
string(REGEX MATCHALL "OutputDebugStringA \"[^\n]*" calls "${err}")
set(stamp "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\\.[0-9][0-9][0-9]Z")
set(expected
    "ERROR   [0-9]+ \\[Dbg\\] first line"
    "INFO    [0-9]+ \\[Dbg\\] part one"
    "INFO    [0-9]+ part two"
    "WARNING [0-9]+ \\[Dbg\\] caf\\\\xe9 \\\\x80"
    # Controls of the text arrive as visible escapes: Wine shows their backslash doubled,
    # where a raw ESC would show as \x1b.
    "INFO    [0-9]+ \\[Dbg\\] name \\\\\\\\x1b\\[2J\\\\\\\\x07 end")
list(LENGTH calls got)
list(LENGTH expected want)
if(NOT got EQUAL want)
    message(FATAL_ERROR "${got} debugger calls, ${want} expected:\n${err}")
endif()
foreach(i RANGE 0 4)
    list(GET calls ${i} call)
    list(GET expected ${i} line)
    if(NOT call MATCHES "^OutputDebugStringA \"${stamp} ${line}\\\\n\"$")
        message(FATAL_ERROR "call ${i} is not the expected line '${line}':\n${call}")
    endif()
endforeach()
