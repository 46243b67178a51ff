# cmake -DCOMPILER=... -DFLAGS=a|b|... -DSOURCE=... [-DEXPECT=text|text|...] -P this
# Without EXPECT the source must compile. With it the compile must fail and its messages
# contain every text of EXPECT, so a case that fails for another reason does not pass.
set(ENV{LC_ALL} C)  # plain quotes in the compiler's messages
string(REPLACE "|" ";" flags "${FLAGS}")
execute_process(COMMAND ${COMPILER} ${flags} ${SOURCE}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT DEFINED EXPECT)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "did not compile:\n${out}")
    endif()
    return()
endif()
if(rc EQUAL 0)
    message(FATAL_ERROR "compiled, but must not")
endif()
string(REPLACE "|" ";" expected "${EXPECT}")
foreach(text IN LISTS expected)
    string(FIND "${out}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the messages do not say \"${text}\":\n${out}")
    endif()
endforeach()
