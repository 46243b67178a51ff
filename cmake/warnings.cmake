# Warnings for everything we compile, and the options of the library's own sources.
add_compile_options(-Wall -Wextra)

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
