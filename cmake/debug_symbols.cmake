# Debug information beside the installed binaries, not inside them, so that a crash dump or
# core from a customer can be read with the file that matches the shipped binary.
#
# kez_install_debug_symbols(target FILE_NAME name DESTINATION dir COMPONENT component)
# Call after the target's install(TARGETS); FILE_NAME is the installed file's name. The debug
# file goes into the "debug" component.
#  - Microsoft ABI: lld-link writes KezTrace2.pdb; the DLL names it by file name only.
#  - GNU toolchains: the build keeps its binary whole and writes <file>.debug under debug-symbols/; the
#    install strips its copy and links it to <file>.debug by name and checksum, where gdb
#    looks for it (the binary's own directory).
function(kez_install_debug_symbols target)
    cmake_parse_arguments(A "" "FILE_NAME;DESTINATION;COMPONENT" "" ${ARGN})
    if(KEZ_MSVC_ABI)
        target_link_options(${target} PRIVATE LINKER:/pdbaltpath:%_PDB% LINKER:/pdbsourcepath:.)
        install(FILES $<TARGET_PDB_FILE:${target}> DESTINATION ${A_DESTINATION} COMPONENT debug)
        return()
    endif()
    if(NOT CMAKE_OBJCOPY OR NOT CMAKE_STRIP)
        message(WARNING "no objcopy or strip: ${target} is installed with its debug information inside")
        return()
    endif()
    set(debug_file ${PROJECT_BINARY_DIR}/debug-symbols/${A_FILE_NAME}.debug)
    # A rule of its own (not a post-build step), so that it can be set up from any directory.
    add_custom_command(OUTPUT ${debug_file}
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug_file}
        DEPENDS ${target} VERBATIM)
    add_custom_target(${target}_debug_file ALL DEPENDS ${debug_file})
    install(FILES ${debug_file} DESTINATION ${A_DESTINATION} COMPONENT debug)
    # An install over an earlier one may find the copy already stripped and linked: the old
    # link is dropped first.
    install(CODE "
        set(kez_installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${A_DESTINATION}/${A_FILE_NAME}\")
        if(EXISTS \"\${kez_installed}\")
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${kez_installed}\" COMMAND_ERROR_IS_FATAL ANY)
            execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.gnu_debuglink
                            \"--add-gnu-debuglink=${debug_file}\" \"\${kez_installed}\" COMMAND_ERROR_IS_FATAL ANY)
        endif()
        " COMPONENT ${A_COMPONENT})
endfunction()
