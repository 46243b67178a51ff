# Warnings for everything we compile, and the options of the library's own sources.
# -Wshadow and -Wconversion (without clang's sign conversions, which GCC leaves out of it too)
# are clean on every build; KEZ_WERROR (on in the presets, so in CI) makes any warning stop the
# build of the project's own code. Outside headers come in through -isystem and are not ours.
add_compile_options(-Wall -Wextra -Wshadow -Wconversion)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-Wno-sign-conversion)
endif()
option(KEZ_WERROR "Treat warnings in the project's own code as errors" OFF)
if(KEZ_WERROR)
    add_compile_options(-Werror)
endif()

# The library's sources use no C++ standard library, no exceptions and no RTTI, and export
# only what KEZ_API marks.
function(kez_library_options target)
    target_compile_options(${target} PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -nostdinc++ -fvisibility-inlines-hidden>
        -fvisibility=hidden)
    if(NOT KEZ_MSVC_ABI)
        # Unwind tables, without exception handling: an exception or a thread cancellation
        # from a listener passes the library's frames on its way to the host's handler.
        target_compile_options(${target} PRIVATE -fasynchronous-unwind-tables)
    endif()
endfunction()
